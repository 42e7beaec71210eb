#pragma once
// The model key and the settings file, as the main module sees them.
#include <QString>

namespace ovix {

// ~/.ovix/config.json, creating ~/.ovix first; throws std::runtime_error when it cannot.
QString _get_config_path_early();
QString _get_config_path();

// The folder that holds the program (where .env and .env.local are looked for).
QString program_dir();

// The key search, run once while the main module loads: environment, credential store, the
// settings file, the older per-user files, then .env and .env.local in `dir`. A key found in
// a file in the clear is moved into the credential store. Never throws.
void load_env();
void load_env(const QString& dir);

// Where the key in GEMINI_API_KEY came from, for the key dialog: "credential store se",
// "GEMINI_API_KEY environment variable se", "<file> se", or "sirf is session ke liye" for a
// typed key the store refused; "" when no key was found or set here.
QString key_source();

// Why the key search could not read the credential store ("" when it could, or did not look),
// and the text that tells the user a saved key could not be used.
QString stored_key_problem();
extern const QString KEY_STORE_UNREADABLE_TEXT;

// The saved key (credential store, else the settings file's "api_key"), or empty.
QString _load_api_key();

// Stores a key typed by the user. Returns true when it is in the credential store; false when
// the store refused it, in which case the key is still used for this run (GEMINI_API_KEY) and
// KEY_KEPT_FOR_RUN_TEXT tells the user so. Never throws.
bool _save_config(const QString& api_key);
extern const QString KEY_KEPT_FOR_RUN_TEXT;

}  // namespace ovix
