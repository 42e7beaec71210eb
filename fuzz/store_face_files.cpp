// The face check's files as found on disk: the user's saved face picture, the user's device
// lock record and the machine's device lock. Rules beyond a crash: the check never lets in
// when every verification fails; the verification is asked only with a picture of good
// quality; a lock of another machine refuses before any verification.
// Input: two bytes (little-endian) give the length of the lock record that follows; the rest
// is the picture. A lock of length 0 is no lock file.
#include <QDir>
#include <QFileInfo>

#include "fuzz_common.h"
#include "vizmorn/face.h"
#include "vizmorn/gate.h"
#include "zuvo/json.h"
#include "zuvo_test/fake_speech.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vizmorn;
    fuzz::init();
    static zuvo::platform::FakeSpeech speech;
    static int verifies = 0;
    static bool good_picture = true;
    static const bool ready = [] {
        const QString root = fuzz::home() + QStringLiteral("/face_app");
        QDir().mkpath(root);
        _set_module_dir(root);
        auto& m = machine();
        m.node = [] { return std::optional<QString>(QStringLiteral("aa:bb:cc:dd:ee:ff")); };
        m.host = [] { return std::optional<QString>(QStringLiteral("DESK-1")); };
        m.login_name = [] { return std::optional<QString>(QStringLiteral("Alice")); };
        m.system = [] { return std::optional<QString>(QStringLiteral("Linux")); };
        zuvo::platform::set_speech(&speech);
        MAX_VERIFY_ATTEMPTS = 1;
        runners().enroll = [] { return std::make_pair(false, cv::Mat()); };
        runners().verify = [](const cv::Mat& img) {
            ++verifies;
            if (img.empty() || !_check_face_quality(img).ok) good_picture = false;
            return false;
        };
        runners().error = [](const QString&, const QString&) {};
        return true;
    }();
    (void)ready;
    verifies = 0;
    good_picture = true;

    QDir(module().FACE_DIR).removeRecursively();
    QDir().mkpath(module().FACE_DIR);
    size_t lock_size = size >= 2 ? size_t(data[0]) | size_t(data[1]) << 8 : 0;
    const uint8_t* rest = data + std::min<size_t>(size, 2);
    size_t left = size - std::min<size_t>(size, 2);
    lock_size = std::min(lock_size, left);
    const QString user = _get_current_os_user();
    const QString lock_path = _get_user_lock_path(user);
    if (lock_size > 0) {
        fuzz::put_file(lock_path, rest, lock_size);
        fuzz::put_file(module().DEVICE_LOCK_PATH, rest, lock_size);
    }
    fuzz::put_file(_get_user_face_path(user), rest + lock_size, left - lock_size);

    (void)_check_device_lock();
    bool other_machine = false;
    if (lock_size > 0) {
        zuvo::Json doc;
        const std::string text(reinterpret_cast<const char*>(rest), lock_size);
        if (zuvo::json_parse(text, doc) && doc.is_object() && doc.contains("fingerprint") && doc["fingerprint"].is_string()) {
            const std::string fp = doc["fingerprint"].get<std::string>();
            other_machine = !fp.empty() && QString::fromStdString(fp) != _get_device_fingerprint();
        }
    }
    if (run_vizmorn()) fuzz::violation("let in though every verification failed");
    while (voice_threads_running() > 0) fuzz::drain_events();
    if (!good_picture) fuzz::violation("a picture that fails the quality check was verified against");
    if (other_machine && verifies > 0) fuzz::violation("another machine's lock did not refuse before verifying");
    return 0;
}
