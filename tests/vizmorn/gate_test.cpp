// The face check gate with scripted runners: every route and each denial.
#include <QApplication>
#include <sys/stat.h>

#include "fixture.h"
#include "gatrell/cloud.h"
#include "gatrell/gatrell.h"
#include "vizmorn/gate.h"
#include "zuvo_test/fake_firebase.h"
#include "zuvo_test/wait.h"

using namespace vizmorn;
using zuvo::test::FakeFirebase;

namespace {

QByteArray jpeg(const cv::Mat& img) {
    std::vector<uchar> buf;
    cv::imencode(".jpg", img, buf);
    return QByteArray(reinterpret_cast<const char*>(buf.data()), int(buf.size()));
}

QByteArray png(const cv::Mat& img) {
    std::vector<uchar> buf;
    cv::imencode(".png", img, buf);
    return QByteArray(reinterpret_cast<const char*>(buf.data()), int(buf.size()));
}

QByteArray dicom_face() {
    static const char bytes[] =
        "\x56\x56\x69\x69\x69\x69\x69\x69\x69\x69\x69\x69\x69\x69\x56\x56\x56\x56\x56\x56\x56\x56\x56\x56\x56"
        "\x56\x56\x56\x56\x56\x56\x56\x56\x56\x56\x5d\x40\x5d\x5d\x5d\x5d\x5d\x5d\x5d\x5d\x5d\x5d\x5d\x57\x56"
        "\x56\x56\x56\x56\x56\x56\x56\x56\x56\x56\x56\x56\x31\x32\x36\x36\x35\x56\xb6\x36\x36\x36\x36\x36\x36"
        "\x21\x00\x36\x00\x00\x00\x00\x00\x00\x00\x7d\xa5\x7d\x6d\x19\x13\x6e\x74\x22\x3a\x22\x1f\x1f\x1f\x1f"
        "\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x01\x00\x00\x01\x54\x1f\x1f\x1f\x1f\x1f\x42"
        "\x42\x42\x42\x44\x49\x43\x4d\x42\x3a\x2f";
    return QByteArray(bytes, int(sizeof bytes) - 1);
}

}  // namespace

class Gate : public vt::FaceTest {
public:
    void SetUp() override {
        FaceTest::SetUp();
        home().write(".ovix/config.json", "{}");  // no cloud project: local mode
        gatrell::_reload_settings();
        runners().enroll = [this] {
            ++enrolls;
            return enroll_result;
        };
        runners().verify = [this](const cv::Mat& img) {
            verified_sizes.push_back(img.cols);
            const bool ok = verify_results.empty() ? false : verify_results.front();
            if (!verify_results.empty()) verify_results.erase(verify_results.begin());
            return ok;
        };
        runners().error = [this](const QString& s, const QString& m) { errors << s + QLatin1Char('|') + m; };
        face_path = _get_user_face_path(QStringLiteral("alice"));
        lock_path = _get_user_lock_path(QStringLiteral("alice"));
    }
    void TearDown() override {
        gatrell::Session::set(gatrell::UserMap{}, nullptr);
        FaceTest::TearDown();
    }
    bool gate() {
        const bool r = run_vizmorn();
        zuvo::test::wait_until([] { return voice_threads_running() == 0; }, 3000);
        return r;
    }
    void store_face(const cv::Mat& img) { zuvo::write_file_atomic(face_path, jpeg(img)); }
    void store_lock(const QString& fp) { zuvo::write_file_atomic(lock_path, lock_record(fp, QStringLiteral("alice"), "platform")); }
    // Each prompt speaks on a thread of its own, so they are compared as a sorted list.
    std::vector<QString> prompts() const {
        std::vector<QString> p = speech.spoken();
        std::sort(p.begin(), p.end());
        return p;
    }
    static std::vector<QString> sorted(std::vector<QString> p) {
        std::sort(p.begin(), p.end());
        return p;
    }
    bool spoke(const QString& text) const {
        const std::vector<QString> p = speech.spoken();
        return std::find(p.begin(), p.end(), text) != p.end();
    }
    QString stored_fp() const {
        QFile f(lock_path);
        f.open(QIODevice::ReadOnly);
        zuvo::Json j;
        zuvo::json_parse(f.readAll().toStdString(), j);
        return QString::fromStdString(j.value("fingerprint", std::string()));
    }

    int enrolls = 0;
    std::pair<bool, cv::Mat> enroll_result{true, vt::astronaut()};
    std::vector<bool> verify_results;
    std::vector<int> verified_sizes;
    QStringList errors;
    QString face_path, lock_path;
};

TEST_F(Gate, FirstRunEnrolsAndStores) {
    zuvo::test::LogCapture log;
    EXPECT_TRUE(gate());
    EXPECT_EQ(enrolls, 1);
    EXPECT_TRUE(QFileInfo::exists(face_path));
    EXPECT_EQ(stored_fp(), _get_device_fingerprint());
    EXPECT_EQ(prompts(), sorted({QStringLiteral("No biometric data found. Checking cloud database."),
                                               QStringLiteral("First time setup. Please register your face now.")}));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn v8] OS user: alice")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] First time registration for OS user: alice")));
    EXPECT_FALSE(qApp->quitOnLastWindowClosed());
    qApp->setQuitOnLastWindowClosed(true);
}

// The enrolled face and the device lock are the user's alone.
TEST_F(Gate, EnrolledFilesAreTheUsersAlone) {
    EXPECT_TRUE(gate());
    qApp->setQuitOnLastWindowClosed(true);
    for (const QString& f : {face_dir(), face_path, lock_path}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0) << f.toStdString();
        EXPECT_EQ(int(st.st_mode & 077), 0) << f.toStdString();
    }
}

TEST_F(Gate, FailedEnrolmentDenies) {
    enroll_result = {false, cv::Mat()};
    EXPECT_FALSE(gate());
    EXPECT_TRUE(spoke(QStringLiteral("Enrollment failed. Please restart KESMAR.")));
    EXPECT_FALSE(QFileInfo::exists(face_path));
    enroll_result = {true, cv::Mat()};  // ok without a face is a failure too
    EXPECT_FALSE(gate());
}

TEST_F(Gate, FailedSaveStillLetsIn) {
    enroll_result = {true, cv::Mat(100, 100, CV_8UC2, cv::Scalar(1, 2))};  // no image format takes it
    zuvo::test::LogCapture log;
    EXPECT_TRUE(gate());
    EXPECT_EQ(vt::matching(log.lines(), QStringLiteral("[SaveFace] Error: ")).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(face_path));
    EXPECT_FALSE(QFileInfo::exists(lock_path));
}

TEST_F(Gate, Denials) {
    struct Case {
        const char* name;
        std::function<void(Gate&)> arrange;
        QString line, prompt;
    };
    const std::vector<Case> cases = {
        {"undecodable face", [](Gate& g) { zuvo::write_file_atomic(g.face_path, "not a jpeg"); },
         QStringLiteral("[Vizmorn] Cannot read saved face \u2014 access denied"),
         QStringLiteral("Biometric data corrupted. Access denied.")},
        // A damaged DICOM file, whose reader aborts the process: never decoded.
        {"other image format", [](Gate& g) { zuvo::write_file_atomic(g.face_path, dicom_face()); },
         QStringLiteral("[Vizmorn] Cannot read saved face \u2014 access denied"),
         QStringLiteral("Biometric data corrupted. Access denied.")},
        {"poor face", [](Gate& g) { g.store_face(cv::Mat(200, 200, CV_8UC3, cv::Scalar(128, 128, 128))); },
         QStringLiteral("[Vizmorn] Saved face poor quality (TOO BLURRY (0)) \u2014 access denied"),
         QStringLiteral("Stored face data quality is too low. Access denied.")},
        {"face missing, lock kept", [](Gate& g) { g.store_lock(_get_device_fingerprint()); },
         QStringLiteral("[Vizmorn] Saved face missing \u2014 access denied"),
         QStringLiteral("Biometric data missing. Access denied.")},
    };
    for (const Case& c : cases) {
        QDir(face_dir()).removeRecursively();
        QDir().mkpath(face_dir());
        speech.clear();
        c.arrange(*this);
        const QByteArray face_before = home().read(QDir(home().path()).relativeFilePath(face_path));
        zuvo::test::LogCapture log;
        EXPECT_FALSE(gate()) << c.name;
        EXPECT_TRUE(log.lines().contains(c.line)) << c.name;
        EXPECT_TRUE(spoke(c.prompt)) << c.name;
        EXPECT_EQ(enrolls, 0) << c.name;
        EXPECT_TRUE(verified_sizes.empty()) << c.name;
        EXPECT_EQ(home().read(QDir(home().path()).relativeFilePath(face_path)), face_before) << c.name;
    }
}

TEST_F(Gate, CascadeOfflineDenies) {
    home().write("app/ovix_modules/haarcascade_frontalface_default.xml", "<no cascade/>");
    _reload_module();
    store_lock(QStringLiteral("ffffffffffffffffffffffffffffffff"));
    zuvo::test::LogCapture log;
    EXPECT_FALSE(gate());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] Cascade offline \u2014 access denied")));
    EXPECT_EQ(prompts(), std::vector<QString>{QStringLiteral("Biometric module offline. Access denied.")});
    EXPECT_EQ(enrolls, 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Gate, OtherMachinesLockRefuses) {
    store_face(vt::astronaut());
    store_lock(QStringLiteral("ffffffffffffffffffffffffffffffff"));
    zuvo::test::LogCapture log;
    EXPECT_FALSE(gate());
    EXPECT_EQ(errors, QStringList{QStringLiteral("UNAUTHORIZED DEVICE|\u274C THIS DEVICE IS NOT AUTHORIZED")});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] \u274C DEVICE MISMATCH for user alice")));
    EXPECT_TRUE(spoke(QStringLiteral("Security alert. This device is not authorized for your account. Access denied.")));
    EXPECT_TRUE(verified_sizes.empty());
}

TEST_F(Gate, VerificationAttemptsAndPrompts) {
    store_face(vt::astronaut());
    store_lock(QString());  // an empty fingerprint passes
    zuvo::test::LogCapture log;
    EXPECT_FALSE(gate());
    EXPECT_EQ(verified_sizes, (std::vector<int>{512, 512, 512}));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] \u2705 Device OK for user alice")));
    for (const char* l : {"[Vizmorn] Attempt 1/3", "[Vizmorn] Attempt 2/3", "[Vizmorn] Attempt 3/3",
                          "[Vizmorn] \u274C All attempts failed for alice"})
        EXPECT_TRUE(log.lines().contains(QString::fromUtf8(l))) << l;
    EXPECT_EQ(prompts(), sorted({
                             QStringLiteral("Biometric verification required."),
                             QStringLiteral("Verification failed. Please try again."),
                             QStringLiteral("Attempt 2. Please look directly at the camera."),
                             QStringLiteral("Verification failed. Please try again."),
                             QStringLiteral("Attempt 3. Please look directly at the camera."),
                             QStringLiteral("Maximum attempts exceeded. Access denied.")}));
    // A match on the second attempt; a lock record that is no JSON is passed over.
    zuvo::write_file_atomic(lock_path, "{broken");
    verify_results = {false, true};
    verified_sizes.clear();
    EXPECT_TRUE(gate());
    EXPECT_EQ(verified_sizes.size(), 2u);
    EXPECT_EQ(vt::matching(log.lines(), QStringLiteral("[Vizmorn] Lock check error: ")).size(), 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] \u2705 Verified \u2014 OS user: alice")));
}

class GateCloud : public Gate {
protected:
    void SetUp() override {
        Gate::SetUp();
        fake = std::make_unique<FakeFirebase>();
        fake->install();
        home().keys().entries[QString::fromLatin1(gatrell::API_KEY_TARGET)] = QString::fromStdString(fake->api_key());
        home().write(".ovix/config.json", R"({"firebase": {"projectId": "demo"}})");
        gatrell::_reload_settings();
        FaceFirebase::_reset();
        gatrell::timing().store_timeout_s = 2;
    }
    void TearDown() override {
        Gate::TearDown();
        fake.reset();
    }
    void put_record(const std::string& os_user, const QString& fp, const QByteArray& face) {
        fake->put_document("KESMAR_faces/alice_DESK-1",
                           zuvo::Json{{"face_b64", {{"stringValue", face.toBase64().toStdString()}}},
                                      {"device_fp", {{"stringValue", fp.toStdString()}}},
                                      {"os_user", {{"stringValue", os_user}}}});
    }
    std::unique_ptr<FakeFirebase> fake;
};

TEST_F(GateCloud, RestoreRewritesTheLockThenVerifies) {
    store_lock(QString());  // an old record without fingerprint
    put_record("", _get_device_fingerprint(), jpeg(vt::astronaut()));
    zuvo::test::LogCapture log;
    verify_results = {true};
    EXPECT_TRUE(gate());
    EXPECT_EQ(enrolls, 0);
    EXPECT_EQ(verified_sizes, std::vector<int>{512});
    EXPECT_EQ(home().read(QDir(home().path()).relativeFilePath(face_path)), jpeg(vt::astronaut()));
    EXPECT_EQ(stored_fp(), _get_device_fingerprint());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] Downloaded face for alice")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] No local face \u2014 checking Firebase for uid=alice_DESK-1")));
}

TEST_F(GateCloud, APngFaceFromTheCloudServesAsAJpegOneDoes) {
    put_record("alice", _get_device_fingerprint(), png(vt::astronaut()));
    zuvo::test::LogCapture log;
    verify_results = {true};
    EXPECT_TRUE(gate());
    EXPECT_EQ(enrolls, 0);
    EXPECT_EQ(verified_sizes, std::vector<int>{512});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] Downloaded face for alice")));
}

TEST_F(GateCloud, UnusableRecordsAreIgnored) {
    struct Case {
        const char* name;
        std::string os_user;
        bool this_device;
        QByteArray face;
        QString line;
    };
    const QString not_usable = QStringLiteral("[Vizmorn] Firebase face not usable \u2014 ignoring");
    const std::vector<Case> cases = {
        {"another user", "bob", true, jpeg(vt::astronaut()),
         QStringLiteral("[Vizmorn] Firebase data belongs to 'bob', current user is 'alice' \u2014 ignoring")},
        {"another device", "alice", false, jpeg(vt::astronaut()), not_usable},
        {"no image", "alice", true, QByteArray("garbage bytes"), not_usable},
        {"poor image", "alice", true, jpeg(cv::Mat(200, 200, CV_8UC3, cv::Scalar(90, 90, 90))), not_usable},
    };
    for (const Case& c : cases) {
        QFile::remove(face_path);
        QFile::remove(lock_path);
        enrolls = 0;
        put_record(c.os_user, c.this_device ? _get_device_fingerprint() : QStringLiteral("0000"), c.face);
        zuvo::test::LogCapture log;
        EXPECT_TRUE(gate()) << c.name;  // enrols anew
        EXPECT_EQ(enrolls, 1) << c.name;
        EXPECT_TRUE(log.lines().contains(c.line)) << c.name;
        EXPECT_TRUE(vt::matching(log.lines(), QStringLiteral("[Vizmorn] Downloaded")).isEmpty()) << c.name;
        _wait_uploads();
    }
    // The enrolment's upload reached the store under the record id.
    const std::optional<zuvo::Json> doc = fake->document("KESMAR_faces/alice_DESK-1");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["os_user"]["stringValue"], "alice");
    EXPECT_EQ((*doc)["device_fp"]["stringValue"], _get_device_fingerprint().toStdString());
}
