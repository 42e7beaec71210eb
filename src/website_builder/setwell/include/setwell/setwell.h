#pragma once
// The website builder's settings: the repository and hosting tokens (credential store), the
// account name, folders, time-outs and preview ports (settings file), and the one check of
// whether they are complete. A `.env` beside the program is only imported: its tokens move into
// the credential store, its other names into the settings file where these lack them.
#include <QString>
#include <QStringList>

#include "zuvo/json.h"

namespace setwell {

using zuvo::Json;

// Credential names of the two tokens.
extern const char* const GITHUB_TOKEN_TARGET;
extern const char* const HOSTING_TOKEN_TARGET;
// The hosting (Vercel) token's name in the environment and in `.env` (there also HOSTING_TOKEN).
extern const char* const VERCEL_TOKEN_ENV;
// The team a team token acts for: in the environment, else the settings file's HOSTING_TEAM_ID
// (a `.env` may bring either name).
extern const char* const VERCEL_TEAM_ENV;

struct Values {
    QString GITHUB_TOKEN;
    QString GITHUB_USERNAME;
    QString HOSTING_TOKEN;  // the Vercel token
    QString HOSTING_TEAM_ID;  // Vercel's teamId for a team token; empty for a personal account
    QString PROJECTS_DIR;  // each project's folder is made under it
    QString DB_PATH;       // the projects record file
    double HTTP_TIMEOUT = 30;     // seconds per repository or hosting request
    double DEPLOY_POLL = 3;       // seconds between two reads of a deployment's state
    // Seconds a deployment may take in all: on a free (Hobby) plan one build runs at a time, so
    // a deployment may wait QUEUED behind the builds of the pushes just before it.
    double DEPLOY_TIMEOUT = 900;
    double ALIAS_WAIT = 60;       // seconds after READY for the production aliases
    int PREVIEW_PORT_START = 8000;  // preview ports tried: start up to, not including, end
    int PREVIEW_PORT_END = 8100;
};

// Imports `<program_dir>/.env` (the program's folder when empty), then reads every value;
// VERCEL_TOKEN in the environment comes before the stored hosting token. The tokens are
// registered as secrets, so no console line can show them. Never throws.
Values load(const QString& program_dir = QString());

// The same without reading the credential store: the tokens are those the imported file held
// (empty without one); read_tokens() later completes them as load() would have. Never throws.
Values load_without_tokens(const QString& program_dir = QString());
void read_tokens(Values& values);

// Moves the keys of one `.env` file into their stores: GITHUB_TOKEN and HOSTING_TOKEN (or
// VERCEL_TOKEN) into the credential store, GITHUB_USERNAME, PROJECTS_DIR, DB_PATH and
// HOSTING_TEAM_ID (or VERCEL_TEAM_ID) into the settings file when it has none. Answers the names it newly stored; the file itself is left as it is.
QStringList import_dotenv(const QString& path);

// {"ok": complete, "missing": [names]}: GITHUB_TOKEN, GITHUB_USERNAME and HOSTING_TOKEN are
// required, empty counts as missing.
Json validate_keys(const Values& values);

}  // namespace setwell
