#pragma once
// The feature module's own state: availability flags, program root and data folders, the
// model key, the palette and the tool declarations.
#include <QString>
#include <functional>
#include <stdexcept>

#include "zuvo/json.h"
#include "zuvo/later_answer.h"

namespace trevix {

using zuvo::Json;

// A value of the wrong kind handed to an operation (Python's TypeError); it reaches the
// tool's caller as a failure.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Availability of the optional facilities, found once when the module starts.
struct Flags {
    bool OPENCV_OK = false;          // camera capture
    bool INPUT_OK = false;           // synthetic keyboard and mouse
    bool CLIP_OK = false;            // clipboard text (a Qt GUI application is running)
    bool IMAGING_OK = false;         // image decode, conversion, screen grab
    bool OCR_OK = false;             // the Tesseract engine (its program)
    bool PDF_WRITER_OK = false;      // the PDF document writer
    bool DOCX_OK = false;            // the DOCX reader
    bool SCREEN_CAPTURE_OK = false;  // screen capture
    bool COM_OK = false;             // Windows COM automation of Word
};
Flags& flags();
// OPENCV_OK once the camera library has been probed: the module's load starts a check in a
// child process and the first call after it takes the answer (the video stack is not loaded
// into this process for it).
bool opencv_ok();

// Program root rule: the folder of `module_file`, or the folder above when that folder is
// named exactly "KESMAR_modules".
QString _get_root(const QString& module_file);
// The root of this process: $ZUVO_TREVIX_ROOT when set, else the rule above for the plugin
// file that registered itself, else the executable's folder.
QString _get_root();
void set_module_file(const QString& path);

// When the module's load probes the facilities that wait on something outside the process
// (synthetic input, the OCR program, Word, the camera check's start): before it returns, or on
// a thread of their own while the caller goes on (flags() and opencv_ok() wait for them).
enum class FacilityProbe { now, on_a_thread };
// The module's load: flags, ROOT_PATH and the four folders.
void init_module(const QString& root, FacilityProbe when = FacilityProbe::now);
// The probes on a thread (tests hold them with its hook).
zuvo::LaterAnswer& facility_probe();
// ROOT_PATH and the four folders alone. The folders live in this user's data folder
// (zuvo::user_data_dir() as it is now); same-named ones this user owns under `root` move there
// (zuvo::user_data_folder: one whose move has not completed is used where it is). A folder
// that cannot be used fails only the tools that need it, with folder_problem() as the reason.
void set_root(const QString& root);

QString ROOT_PATH();
QString DATA_PATH();
QString MEM_DIR();
QString FACE_DIR();
QString CAM_DIR();
QString ASSIGN_DIR();
QString MEM_FILE();
QString PROFILES_FILE();
// Why the folder `dir` (one of the four) cannot be used; empty when it can.
QString folder_problem(const QString& dir);
// Throws std::runtime_error with the reason when the folder `dir` cannot be used or made.
void need_folder(const QString& dir);

// The model key of the feature tools; empty until init_advanced_features sets one.
QString api_key();
void set_api_key(const QString& key);

// Sets the key when not empty, reloads the life memory and the face profiles, prints the root
// and the flags.
void init_advanced_features(const QString& api_key = QString());

// The twelve tool declarations, in order.
const Json& ADVANCED_FEATURES_TOOLS();

// Palette shared by the panel and the assignment dialog.
extern const char* const BG;
extern const char* const ACCENT;
extern const char* const ACCENT2;
extern const char* const CYAN;
extern const char* const GOLD;
extern const char* const TEXT;
extern const char* const MUTED;

// Runs `fn` on the GUI thread and waits for it (inline when already there or when no
// application runs). Clipboard and screen grabs go through here.
void on_gui_thread(const std::function<void()>& fn);

// Local time "%Y%m%d_%H%M%S" of zuvo::clock(), for file names.
QString time_stamp();

// Python str() of a JSON value as the tools show it: texts unchanged, null "None",
// true "True", numbers in their plain form.
QString py_str(const Json& value);
// The text of a value, or a TypeError naming `what`.
QString need_text(const Json& value, const char* what);

}  // namespace trevix
