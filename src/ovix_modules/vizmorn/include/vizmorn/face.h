#pragma once
// Face authentication: face math, per-user files and device binding, the cloud copy, prompts
// and beeps, the camera scan thread, the scan window and its runners. Images are OpenCV 8-bit
// matrices, colour ones in BGR order.
#include <QEventLoop>
#include <QMainWindow>
#include <QString>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <opencv2/core.hpp>
#include <tuple>
#include <vector>

#include "cloudtie/cloudtie.h"
#include "zuvo/camera.h"
#include "zuvo/json.h"

class QLabel;
namespace cv { class CascadeClassifier; }

namespace vizmorn {

using zuvo::Json;
using cloudtie::CloudDb;

// ---- module values, settled once at load (first use) ----
struct Module {
    QString ROOT_PATH;
    QString BUNDLE_PATH;
    QString FACE_DIR;
    QString DEVICE_LOCK_PATH;
    QString CASCADE_PATH;
    std::shared_ptr<cv::CascadeClassifier> _face_cascade;  // null when loading raised
    bool FACE_DETECTION_OK = false;
};
extern const double FACE_MATCH_THRESHOLD;  // 0.78
// A verification frame lets the user in only above the threshold: a score of exactly 0.78 is no match.
bool is_face_match(double score);
extern double STABLE_FACE_TIME;            // 3.0 s (tests shorten it)
extern double CAMERA_TIMEOUT;              // 45 s (tests shorten it)
extern int MAX_VERIFY_ATTEMPTS;            // 3

// Loads the module on first call (root, face folder, .env, cascade); throws when the face
// folder cannot be made.
const Module& module();
// Tests: the folder taken as the module's own (empty: ZUVO_VIZMORN_ROOT when set, else the
// library's real folder), then a fresh load on the next module().
void _set_module_dir(const QString& dir);
void _reload_module();

QString get_root_path();
QString get_bundle_path();
// The cascade file to load from `bundle` (KESMAR_modules/, the bundle itself, OpenCV's data).
QString _cascade_path(const QString& bundle);

// ---- quality and best region ----
struct Quality {
    bool ok = false;
    QString reason;
    int score = 0;
};
Quality _check_face_quality(const cv::Mat& face_roi);  // throws cv::Exception for a non-BGR image
struct FaceRect {
    int x = 0, y = 0, w = 0, h = 0;
};
// A view into `frame`, or an empty matrix.
cv::Mat _get_best_face_roi(const cv::Mat& frame, const std::vector<FaceRect>& faces);

// ---- similarity ----
double _cmp(const cv::Mat& saved_img, const cv::Mat& live_roi);
std::vector<float> _extract_lbp_hist_fast(const cv::Mat& gray);
std::vector<float> _extract_lbp_hist(const cv::Mat& gray, int radius = 1, int n_points = 8);

// Faces of a grey frame by the module's cascade (empty when detection is offline or fails).
std::vector<FaceRect> detect_faces(const cv::Mat& gray);

// ---- per-user files and device binding ----
QString _get_current_os_user();
QString safe_user_name(const QString& name);
QString _get_user_face_path(const std::optional<QString>& os_user = std::nullopt);
QString _get_user_lock_path(const std::optional<QString>& os_user = std::nullopt);
QString _get_device_fingerprint();
QString device_identity_text();  // the raw text hashed by _get_device_fingerprint
void _save_device_lock(const QString& fingerprint);
bool _check_device_lock();
// A lock record's bytes; `system_key` "system" for the single-user file, "platform" per user.
QByteArray lock_record(const QString& fingerprint, const QString& os_user, const char* system_key);
QString hostname();
QString os_system_name();  // "Windows", "Linux", ...
QString utc_iso_micro();   // "YYYY-MM-DDTHH:MM:SS[.ffffff]"

// Machine facts, replaceable by tests.
struct Machine {
    std::function<std::optional<QString>()> node;        // "aa:bb:cc:dd:ee:ff"
    std::function<std::optional<QString>()> host;
    std::function<std::optional<QString>()> login_name;  // the OS login query
    std::function<std::optional<QString>()> system;
};
Machine& machine();
void reset_machine();

// ---- cloud ----
class FaceFirebase {
public:
    static CloudDb* connect();
    static bool upload(const QString& path, const QString& uid = QStringLiteral("default"),
                       const QString& device_fp = QString(), const QString& os_user = QString());
    static std::optional<Json> download(const QString& uid = QStringLiteral("default"));
    static void _reset();  // tests
};

// ---- prompts and beeps ----
void KESMAR_say(const QString& txt);
int voice_threads_running();  // size of _vref
void _beep(int f, int ms);
void snd_start();
void snd_ok();
void snd_fail();
// Picks a voice id by the keywords, else the last voice, else empty.
QString pick_voice(const std::vector<std::pair<QString, QString>>& voices);

class BeepLoop {
public:
    BeepLoop();
    ~BeepLoop();
    void start();
    void stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// ---- scan overlay ----
class ScanOverlay : public QWidget {
public:
    explicit ScanOverlay(QWidget* parent = nullptr);
    void set_status(const QString& txt, int conf = 0, const QString& mode = QStringLiteral("scan"));
    QString status() const { return status_; }
    int conf() const { return conf_; }
    QString mode() const { return mode_; }
    struct Geometry {
        int fx, fy, fw, fh;
    };
    static Geometry frame_geometry(int w, int h);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _tick();
    double phase_ = 0, scan_y_ = 0, radar_ = 0;
    QString status_ = QStringLiteral("INITIALIZING...");
    int conf_ = 0;
    QString mode_ = QStringLiteral("scan");
    int dots_ = 0;
};

// ---- camera scan thread ----
class CameraThread : public QThread {
    Q_OBJECT
public:
    explicit CameraThread(const QString& mode = QStringLiteral("verify"), QObject* parent = nullptr);
    ~CameraThread() override;
    void set_saved(const cv::Mat& img);
    void stop();

    QString mode;
    // Start of the current run of good frames (wall seconds), or none.
    std::optional<double> face_stable() const;
    cv::Mat captured_roi;  // read after sig_done
    bool verified = false;

signals:
    void sig_frame(cv::Mat frame);
    void sig_roi_info(cv::Mat frame, std::vector<vizmorn::FaceRect> faces, double similarity);
    void sig_done();
    void sig_no_cam();
    void sig_quality(bool ok, QString reason, int score);

protected:
    void run() override;

private:
    std::unique_ptr<zuvo::platform::CameraDevice> _open_cam();
    void _handle_enroll(const cv::Mat& frame, const std::vector<FaceRect>& faces);
    double _handle_verify(const cv::Mat& frame, const std::vector<FaceRect>& faces);
    std::atomic<bool> running_{true};
    std::atomic<double> face_stable_{-1.0};
    cv::Mat saved_img_;
};

// ---- scan window ----
class VizmornWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit VizmornWindow(const QString& mode = QStringLiteral("verify"));
    ~VizmornWindow() override;
    bool run();
    void _start_scan(const cv::Mat& saved_img = cv::Mat());
    void _st(const QString& txt);
    void _abort();

    QString mode;
    CameraThread* _cam = nullptr;
    ScanOverlay* _overlay = nullptr;
    QLabel* _cam_lbl = nullptr;
    QLabel* _status_lbl = nullptr;
    QLabel* _quality_lbl = nullptr;
    QLabel* _title_lbl = nullptr;
    std::function<void()> scan_start;  // what the start timer runs
    bool result() const { return result_; }

    void _on_frame(const cv::Mat& frame);
    void _on_roi(const cv::Mat& frame, const std::vector<FaceRect>& faces, double similarity);
    void _on_quality(bool ok, const QString& reason, int score);
    void _on_done();
    void _on_no_cam();

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    void _close_finish(bool result);
    void _finish(bool result);
    void _connect_cam();
    void _stop_cam(int wait_ms);
    bool result_ = false;
    BeepLoop beep_;
    QEventLoop loop_;
};

// ---- runners ----
std::pair<bool, cv::Mat> _run_enroll_window();
bool _run_verify_window(const cv::Mat& saved_img);
void _show_error_win(const QString& status, const QString& msg);

// The gate's runners, replaceable by tests.
struct Runners {
    std::function<std::pair<bool, cv::Mat>()> enroll = _run_enroll_window;
    std::function<bool(const cv::Mat&)> verify = _run_verify_window;
    std::function<void(const QString&, const QString&)> error = _show_error_win;
};
Runners& runners();
void reset_runners();

void _save_user_face(const cv::Mat& roi, const QString& os_user, const QString& face_path, const QString& lock_path);
// Tests: joins upload threads started by _save_user_face.
void _wait_uploads();

}  // namespace vizmorn

Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(std::vector<vizmorn::FaceRect>)
