// Program root, cascade order, user names, fingerprint and the lock files.
#include <QCryptographicHash>

#include "fixture.h"
#include "zuvo_test/manual_clock.h"

using namespace vizmorn;

class Files : public vt::FaceTest {};

TEST_F(Files, ProgramRootRule) {
    for (const char* name : {"KESMAR_modules", "kesmar_modules", "ovix_modules"}) {
        const QString dir = home().file(QStringLiteral("r/") + QLatin1String(name));
        QDir().mkpath(dir);
        _set_module_dir(dir);
        const QString want = QLatin1String(name) == QLatin1String("KESMAR_modules") ? home().file(QStringLiteral("r")) : dir;
        EXPECT_EQ(get_root_path(), want) << name;
        EXPECT_EQ(get_bundle_path(), want);
        // The faces stay in the user's data folder, never beside the program.
        EXPECT_EQ(module().FACE_DIR, home().file(QStringLiteral(".local/share/zuvo/KESMAR_face_data")));
        EXPECT_TRUE(QDir(module().FACE_DIR).exists());
        EXPECT_FALSE(QFileInfo::exists(want + QStringLiteral("/KESMAR_face_data")));
    }
}

TEST_F(Files, AFaceFolderBesideTheProgramMovesInOnce) {
    const QString root = home().file(QStringLiteral("app/ovix_modules"));
    home().write(QStringLiteral("app/ovix_modules/KESMAR_face_data/face_alice.jpg"), "enrolled face");
    home().write(QStringLiteral("app/ovix_modules/KESMAR_face_data/device_lock_alice.json"), "{}");
    _set_module_dir(root);
    const QString faces = module().FACE_DIR;
    EXPECT_EQ(faces, home().file(QStringLiteral(".local/share/zuvo/KESMAR_face_data")));
    EXPECT_EQ(home().read(QStringLiteral(".local/share/zuvo/KESMAR_face_data/face_alice.jpg")), QByteArray("enrolled face"));
    EXPECT_TRUE(QFileInfo::exists(faces + QStringLiteral("/device_lock_alice.json")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/KESMAR_face_data")));
    // Once: a face folder that turns up beside the program again stays there.
    home().write(QStringLiteral("app/ovix_modules/KESMAR_face_data/face_alice.jpg"), "another face");
    _set_module_dir(root);
    EXPECT_EQ(module().FACE_DIR, faces);
    EXPECT_EQ(home().read(QStringLiteral(".local/share/zuvo/KESMAR_face_data/face_alice.jpg")), QByteArray("enrolled face"));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/KESMAR_face_data/face_alice.jpg")));
}

TEST_F(Files, EnvironmentNamesTheRootWhenNoFolderIsSet) {
    const QString dir = home().file(QStringLiteral("elsewhere"));
    QDir().mkpath(dir);
    const QByteArray was = qgetenv("ZUVO_VIZMORN_ROOT");
    qputenv("ZUVO_VIZMORN_ROOT", dir.toUtf8());
    _set_module_dir(QString());
    EXPECT_EQ(get_root_path(), dir);
    EXPECT_EQ(module().FACE_DIR, home().file(QStringLiteral(".local/share/zuvo/KESMAR_face_data")));
    // A folder set by a test comes first.
    _set_module_dir(home().file(QStringLiteral("app/ovix_modules")));
    EXPECT_EQ(get_root_path(), home().file(QStringLiteral("app/ovix_modules")));
    qputenv("ZUVO_VIZMORN_ROOT", was);
}

TEST_F(Files, CascadeOrder) {
    const QString b = home().file(QStringLiteral("bundle"));
    QDir().mkpath(b + QStringLiteral("/KESMAR_modules"));
    const QString n = QStringLiteral("haarcascade_frontalface_default.xml");
    EXPECT_TRUE(_cascade_path(b).endsWith(QStringLiteral("haarcascades/") + n));  // OpenCV's data
    home().write(QStringLiteral("bundle/") + n, "x");
    EXPECT_EQ(_cascade_path(b), b + QLatin1Char('/') + n);
    home().write(QStringLiteral("bundle/KESMAR_modules/") + n, "x");
    EXPECT_EQ(_cascade_path(b), b + QStringLiteral("/KESMAR_modules/") + n);
    // A file there that holds no cascade: detection offline.
    zuvo::test::LogCapture log;
    _set_module_dir(b);
    EXPECT_FALSE(module().FACE_DETECTION_OK);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Vizmorn] Using cascade: ") + b + QStringLiteral("/KESMAR_modules/") + n));
}

TEST_F(Files, UsersAndSafeNames) {
    login = QStringLiteral("  Alice Smith ");
    EXPECT_EQ(_get_current_os_user(), QStringLiteral("alice smith"));
    EXPECT_TRUE(_get_user_face_path().endsWith(QStringLiteral("/KESMAR_face_data/face_alicesmith.jpg")));
    EXPECT_TRUE(_get_user_lock_path().endsWith(QStringLiteral("/device_lock_alicesmith.json")));
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Bob.X"), QStringLiteral("face_BobX.jpg")},
        {QStringLiteral("jos\u00e9_2"), QStringLiteral("face_jos\u00e9_2.jpg")},
        {QStringLiteral("stra\u00dfe-\u0968"), QStringLiteral("face_stra\u00dfe-\u0968.jpg")},
        {QStringLiteral("../.."), QStringLiteral("face_.jpg")},
        {QStringLiteral("a.b"), QStringLiteral("face_ab.jpg")},
    };
    for (const auto& c : cases) EXPECT_EQ(QFileInfo(_get_user_face_path(c.first)).fileName(), c.second) << c.first.toStdString();
    // The login query failing: the environment, then "default".
    login.reset();
    qputenv("USERNAME", " ");
    qputenv("USER", " Carol ");
    EXPECT_EQ(_get_current_os_user(), QStringLiteral("carol"));
    qunsetenv("USER");
    qunsetenv("LOGNAME");
    EXPECT_EQ(_get_current_os_user(), QStringLiteral("default"));
    qunsetenv("USERNAME");
}

TEST_F(Files, FingerprintIsStableAndFromFourParts) {
    zuvo::test::LogCapture log;
    const QString a = _get_device_fingerprint(), b = _get_device_fingerprint();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 32);
    EXPECT_EQ(a, a.toLower());
    const QString raw = device_identity_text();
    EXPECT_EQ(raw, QStringLiteral("mac=aa:bb:cc:dd:ee:ff|host=desk-1|user=alice|os=windows"));
    EXPECT_EQ(a, QString::fromLatin1(QCryptographicHash::hash(raw.toUtf8(), QCryptographicHash::Sha256).toHex().left(32)));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[DeviceBind] Fingerprint: ") + a));
    // Host query failing: three parts; another machine: another fingerprint.
    machine().host = [] { return std::optional<QString>(); };
    EXPECT_EQ(device_identity_text(), QStringLiteral("mac=aa:bb:cc:dd:ee:ff|user=alice|os=windows"));
    EXPECT_NE(_get_device_fingerprint(), a);
}

TEST_F(Files, LockFilesByteForByte) {
    zuvo::test::ClockGuard clock;
    clock.clock.wall_now = 1700000000.5;
    host = QStringLiteral("PC-\u00dcn");
    const QByteArray user_record = lock_record(QStringLiteral("0123456789abcdef0123456789abcdef"),
                                               QStringLiteral("jos\u00e9"), "platform");
    EXPECT_EQ(user_record,
              QByteArray("{\n  \"fingerprint\": \"0123456789abcdef0123456789abcdef\",\n  \"hostname\": \"PC-\\u00dcn\",\n"
                         "  \"os_user\": \"jos\\u00e9\",\n  \"platform\": \"Windows\",\n"
                         "  \"registered_at\": \"2023-11-14T22:13:20.500000\",\n  \"app\": \"KESMAR_v8\"\n}"));
    clock.clock.wall_now = 1700000000.0;  // no fraction
    qputenv("USERNAME", "Dave");
    _save_device_lock(QStringLiteral("ff"));
    QFile f(module().DEVICE_LOCK_PATH);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\n  \"fingerprint\": \"ff\",\n  \"hostname\": \"PC-\\u00dcn\",\n  \"os_user\": \"Dave\",\n"
                                      "  \"system\": \"Windows\",\n  \"registered_at\": \"2023-11-14T22:13:20\",\n"
                                      "  \"app\": \"KESMAR_v8\"\n}"));
    qunsetenv("USERNAME");
}

TEST_F(Files, CheckDeviceLock) {
    const QString path = module().DEVICE_LOCK_PATH;
    zuvo::test::LogCapture log;
    EXPECT_TRUE(_check_device_lock());
    EXPECT_TRUE(log.lines().isEmpty());
    _save_device_lock(_get_device_fingerprint());
    EXPECT_TRUE(_check_device_lock());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[DeviceBind] \u2705 Device match")));
    zuvo::write_file_atomic(path, "{}");
    EXPECT_FALSE(_check_device_lock());
    EXPECT_TRUE(vt::matching(log.lines(), QStringLiteral("[DeviceBind] \u274C Mismatch! saved= current=")).size() == 1);
    for (const char* bad : {"[1]", "not json"}) {
        zuvo::write_file_atomic(path, bad);
        EXPECT_TRUE(_check_device_lock());
    }
    EXPECT_EQ(vt::matching(log.lines(), QStringLiteral("[DeviceBind] Check error: ")).size(), 2);
}
