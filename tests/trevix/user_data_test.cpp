// The feature tools' folders are the user's own: one memory per home, saves that say when
// they fail, and older folders beside the program moved in whole.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <map>

#include "fixture.h"
#include "trevix/dispatch.h"
#include "zuvo_test/log_capture.h"

namespace trevix::test {
namespace {

using zuvo::Json;

class TrevixUserData : public FeatureTest {
protected:
    static Json note(const QString& title, const QString& content) {
        return Json{{"type", "note"}, {"title", zuvo::u8(title)}, {"content", zuvo::u8(content)}};
    }
    // Every file below `dir`, by its path inside it.
    static std::map<QString, QByteArray> files_below(const QString& dir) {
        std::map<QString, QByteArray> out;
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            out[QDir(dir).relativeFilePath(path)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
        }
        return out;
    }
    static void reload() {
        KESMARMemory::_reset();
        KESMARMemory::load();
    }
};

TEST_F(TrevixUserData, TwoHomesSeeTwoMemories) {
    EXPECT_EQ(run_feature("save_memory", note("a", "pehle user ki baat")), "✅ Memory saved — note: 'a'");
    const QString first = MEM_FILE();
    {
        zuvo::test::TempHome other;  // a second user of the same installation
        set_root(root());
        reload();
        EXPECT_NE(MEM_FILE(), first);
        EXPECT_EQ(KESMARMemory::get_summary()["notes"], 0);
        EXPECT_TRUE(KESMARMemory::search("pehle").empty());
        EXPECT_EQ(run_feature("save_memory", note("b", "doosre user ki baat")), "✅ Memory saved — note: 'b'");
    }
    set_root(root());
    reload();
    EXPECT_EQ(MEM_FILE(), first);
    const Json notes = KESMARMemory::data()["notes"];
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["content"], "pehle user ki baat");
}

// A memory folder that takes no file: the tool gives the reason, never "saved".
TEST_F(TrevixUserData, AFailedSaveAnswersItsFailure) {
    struct Case {
        const char* name;
        std::function<bool(const QString& dir)> spoil;  // false: cannot be done on this machine
    };
    const std::vector<Case> cases = {
        {"read-only folder",
         [](const QString& dir) {
             if (::geteuid() != 0) return ::chmod(QFile::encodeName(dir).constData(), 0500) == 0;
             // Permissions do not bind root: a read-only file system over the folder does.
             return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                            "size=64k") == 0;
         }},
        {"a file where the folder was",
         [](const QString& dir) {
             QDir(dir).removeRecursively();
             QFile f(dir);
             return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_root(root());
        reload();
        const QString dir = MEM_DIR();
        if (!c.spoil(dir)) continue;  // root where nothing can be mounted: the other case stands
        for (const Json& args : {note("t", "yaad rakhna"), Json{{"type", "fact"}, {"content", "sach baat"}}}) {
            const QString answer = run_feature("save_memory", args);
            EXPECT_TRUE(answer.startsWith("❌ Memory save nahi hui: ")) << answer.toStdString();
            EXPECT_GT(answer.size(), QString("❌ Memory save nahi hui: ").size()) << "the reason is given";
        }
        ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
        ::chmod(QFile::encodeName(dir).constData(), 0700);
        if (!QFileInfo(dir).isDir()) QFile::remove(dir);
    }
}

TEST_F(TrevixUserData, FoldersBesideTheProgramMoveInWithEveryRecord) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/zuvo-move-XXXXXX"));
    struct stat home_st {}, shm_st {};
    const bool other_fs = shm.isValid() && ::stat(QFile::encodeName(home().path()).constData(), &home_st) == 0 &&
                          ::stat(QFile::encodeName(shm.path()).constData(), &shm_st) == 0 && home_st.st_dev != shm_st.st_dev;
    std::vector<std::pair<const char*, QString>> places = {{"same file system", home().file("program")}};
    if (other_fs) places.emplace_back("another file system", shm.path() + "/program");
    for (const auto& [what, program] : places) {
        SCOPED_TRACE(what);
        QDir(DATA_PATH()).removeRecursively();
        write(program + "/KESMAR_memory/life_memory.json",
              R"({"conversations": [{"role": "user", "content": "purani baat"}], "notes": [{"id": 1, "title": "n1"},)"
              R"( {"id": 2, "title": "n2"}], "facts": [{"fact": "f"}]})");
        write(program + "/KESMAR_memory/life_memory.json.bad", "kept aside earlier");
        write(program + "/KESMAR_face_data/user_profiles.json", R"({"asha": {"seen": 3}})");
        write(program + "/KESMAR_webcam/webcam_20250101_101010.jpg", QByteArray(5000, '\xff'));
        write(program + "/KESMAR_assignments/deep/Physics.pdf", "%PDF-1.4 ...");
        const auto before = files_below(program);

        zuvo::test::LogCapture log;
        set_root(program);
        for (const char* d : {"KESMAR_memory", "KESMAR_face_data", "KESMAR_webcam", "KESMAR_assignments"}) {
            EXPECT_FALSE(QFileInfo::exists(program + "/" + d)) << d;
            EXPECT_TRUE(log.contains(QStringLiteral("[KESMARFeatures v2] moved %1/%2 to %3/%2").arg(program, d, DATA_PATH())))
                << d << "\n" << log.lines().join('\n').toStdString();
        }
        EXPECT_EQ(files_below(DATA_PATH()), before);
        reload();
        EXPECT_EQ(zuvo::json_dumps(KESMARMemory::get_summary()), R"({"conversations": 1, "notes": 2, "facts": 1, "events": 0})");

        // Once: a folder that turns up beside the program again stays there, the user's stays whole.
        write(program + "/KESMAR_memory/life_memory.json", "{}");
        set_root(program);
        EXPECT_TRUE(QFileInfo::exists(program + "/KESMAR_memory/life_memory.json"));
        EXPECT_EQ(files_below(DATA_PATH()), before);
        QDir(program).removeRecursively();
    }
    if (::geteuid() == 0) {
        // A folder that another user owns is theirs: not taken.
        const QString program = home().file("shared");
        write(program + "/KESMAR_memory/life_memory.json", R"({"notes": [{"id": 1}]})");
        ASSERT_EQ(::chown(QFile::encodeName(program + "/KESMAR_memory").constData(), 65534, 65534), 0);
        QDir(DATA_PATH()).removeRecursively();
        set_root(program);
        EXPECT_TRUE(QFileInfo::exists(program + "/KESMAR_memory/life_memory.json"));
        EXPECT_FALSE(QFileInfo::exists(MEM_FILE()));
    }
}

// A data folder that cannot be changed, or a folder that cannot be used, takes away no tool
// but its own, and those say why.
TEST_F(TrevixUserData, AFolderThatCannotBeUsedFailsOnlyItsOwnTools) {
    struct Case {
        const char* name;
        std::function<bool(const QString& data)> spoil;  // false: cannot be done on this machine
        const char* folder;                             // the folder whose tools fail, or none
        const char* why;                                // what their answers say
    };
    const std::vector<Case> cases = {
        {"a dangling link at the webcam folder",
         [](const QString& data) {
             QDir(data + "/KESMAR_webcam").removeRecursively();
             return QFile::link(data + "/gone", data + "/KESMAR_webcam");
         },
         "KESMAR_webcam", "which does not exist"},
        {"a file at the assignments folder",
         [](const QString& data) {
             QDir(data + "/KESMAR_assignments").removeRecursively();
             QFile f(data + "/KESMAR_assignments");
             return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
         },
         "KESMAR_assignments", "is a file, not a folder"},
        {"a file at the memory folder",
         [](const QString& data) {
             QDir(data + "/KESMAR_memory").removeRecursively();
             QFile f(data + "/KESMAR_memory");
             return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
         },
         "KESMAR_memory", "is a file, not a folder"},
        {"a data folder another user owns, open to others",
         [](const QString& data) {
             if (::geteuid() != 0) return false;  // only root can give a folder away
             return ::chown(QFile::encodeName(data).constData(), 65534, 65534) == 0 &&
                    ::chmod(QFile::encodeName(data).constData(), 0755) == 0;
         },
         nullptr, ""},
        {"a read-only data folder",
         [](const QString& data) {
             if (::geteuid() != 0) return false;  // a read-only file system needs a mount
             QDir(data).removeRecursively();
             QDir().mkpath(data);
             return ::mount("tmpfs", QFile::encodeName(data).constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                            "size=64k,mode=0755") == 0;
         },
         "", "Read-only file system"},  // every folder: none can be made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString data = DATA_PATH();
        set_root(root());
        if (!c.spoil(data)) {
            QDir(data).removeRecursively();
            continue;
        }
        zuvo::test::LogCapture log;
        ASSERT_NO_THROW(init_module(root()));
        reload();
        const auto fails = [&](const char* folder) { return c.folder && (!*c.folder || !std::strcmp(c.folder, folder)); };

        const QString saved = run_feature("save_memory", note("t", "yaad rakhna"));
        const QString found = run_feature("search_memory", Json{{"query", "yaad"}});
        if (fails("KESMAR_memory")) {
            EXPECT_TRUE(saved.startsWith("❌ Memory save nahi hui: ") && saved.contains(c.why)) << saved.toStdString();
            EXPECT_TRUE(found.startsWith("❌ Memory nahi mil saki: ") && found.contains(c.why)) << found.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("[KESMARFeatures v2] ")) && log.contains(c.why));
        } else {
            EXPECT_EQ(saved, "✅ Memory saved — note: 't'");
            EXPECT_TRUE(found.startsWith("🧠 1 memories found:")) << found.toStdString();
        }
        if (fails("KESMAR_webcam")) {  // said before any camera is opened
            const QString photo = run_feature("take_webcam_photo", Json::object());
            EXPECT_TRUE(photo.startsWith("❌ Webcam error: ") && photo.contains(c.why)) << photo.toStdString();
        }
        try {
            run_feature("create_assignment_pdf", Json{{"title", "T"}, {"content", "short"}});
            EXPECT_FALSE(fails("KESMAR_assignments"));
        } catch (const std::exception& e) {
            EXPECT_TRUE(fails("KESMAR_assignments") && QString::fromUtf8(e.what()).contains(c.why)) << e.what();
        }
        // The tools that need no folder of their own are all there.
        EXPECT_TRUE(run_feature("analyze_error", Json{{"error_text", "NameError: name 'x' is not defined"}}).startsWith("🔍 Error: NameError"));
        if (!c.folder) {
            EXPECT_EQ(mode_of(data), 0755) << "another user's folder keeps its mode";
        }

        ::umount2(QFile::encodeName(data).constData(), MNT_DETACH);
        ::chown(QFile::encodeName(data).constData(), ::geteuid(), ::getegid());
        QDir(data).removeRecursively();
        QFile::remove(data);
    }
}

// A move that stops part-way (the data folder's disk full) leaves every record where it was
// and in use there until a move completes; the console names the side that failed.
TEST_F(TrevixUserData, AMoveThatFailsPartWayKeepsTheOldFolderInUse) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/zuvo-move-XXXXXX"));
    struct stat home_st {}, shm_st {};
    if (!shm.isValid() || ::stat(QFile::encodeName(home().path()).constData(), &home_st) != 0 ||
        ::stat(QFile::encodeName(shm.path()).constData(), &shm_st) != 0 || home_st.st_dev == shm_st.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    const QString program = shm.path() + "/program";
    const QString old = program + "/KESMAR_memory";
    write(old + "/life_memory.json", R"({"notes": [{"id": 1, "title": "n1"}, {"id": 2, "title": "n2"}]})");
    write(old + "/big.bin", QByteArray(64 * 1024, 'b'));
    QDir(DATA_PATH()).removeRecursively();

    zuvo::test::LogCapture log;
    {
        // The file-size limit binds root too: a copy past 16 KiB fails as on a full disk.
        const auto was = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        small.rlim_cur = 16 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        set_root(program);
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, was);
    }
    const QString target = DATA_PATH() + "/KESMAR_memory";
    EXPECT_TRUE(log.contains(QStringLiteral("[KESMARFeatures v2] %1 could not be moved to %2: %2.moving/big.bin: File too large")
                                 .arg(old, target)))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(MEM_DIR(), old);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + ".moving"));
    reload();
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 2);
    EXPECT_EQ(run_feature("save_memory", note("n3", "teesri baat")), "✅ Memory saved — note: 'n3'");

    // With room again the move completes, every record with it.
    set_root(program);
    EXPECT_TRUE(log.contains(QStringLiteral("[KESMARFeatures v2] moved %1 to %2").arg(old, target)));
    EXPECT_EQ(MEM_DIR(), target);
    EXPECT_FALSE(QFileInfo::exists(old));
    reload();
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 3);
}

// A folder beside the program that is no plain folder of this user's stays where it is, said
// once on the console; an old folder whose new place is taken by a file stays in use.
TEST_F(TrevixUserData, FoldersBesideTheProgramThatAreLeftAreSaidSo) {
    const QString program = home().file("program");
    write(home().file("elsewhere/webcam_1.jpg"), "jpg");
    QDir().mkpath(program);
    ASSERT_TRUE(QFile::link(home().file("elsewhere"), program + "/KESMAR_webcam"));
    write(program + "/KESMAR_memory/life_memory.json", R"({"notes": [{"id": 1, "title": "purana"}]})");
    QDir(DATA_PATH()).removeRecursively();
    write(DATA_PATH() + "/KESMAR_memory", "a file in the way");
    if (::geteuid() == 0) {
        write(program + "/KESMAR_face_data/user_profiles.json", "{}");
        ASSERT_EQ(::chown(QFile::encodeName(program + "/KESMAR_face_data").constData(), 65534, 65534), 0);
    }

    zuvo::test::LogCapture log;
    set_root(program);
    const auto said = [&](const QString& line) {
        return log.lines().count(QStringLiteral("[KESMARFeatures v2] ") + line);
    };
    EXPECT_EQ(said(program + "/KESMAR_webcam beside the program left as it is: it is a link"), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(program + "/KESMAR_webcam").isSymLink());
    EXPECT_EQ(CAM_DIR(), DATA_PATH() + "/KESMAR_webcam");
    if (::geteuid() == 0) {
        EXPECT_EQ(said(program + "/KESMAR_face_data beside the program left as it is: it belongs to another user"), 1);
        EXPECT_EQ(FACE_DIR(), DATA_PATH() + "/KESMAR_face_data");
    }
    EXPECT_EQ(said(QStringLiteral("%1/KESMAR_memory beside the program stays in use: %2/KESMAR_memory is a file, not a folder")
                       .arg(program, DATA_PATH())),
              1);
    EXPECT_FALSE(log.contains("holds this user's data"));
    EXPECT_EQ(MEM_DIR(), program + "/KESMAR_memory");
    reload();
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 1);
}

// The records are the user's alone: owner-only folders and files, also those that were there.
TEST_F(TrevixUserData, RecordsAreTheUsersAlone) {
    QDir(DATA_PATH()).removeRecursively();
    write(DATA_PATH() + "/KESMAR_memory/life_memory.json", R"({"notes": []})");
    write(DATA_PATH() + "/KESMAR_face_data/user_profiles.json", "{}");
    ::chmod(QFile::encodeName(DATA_PATH()).constData(), 0755);
    ::chmod(QFile::encodeName(DATA_PATH() + "/KESMAR_memory").constData(), 0755);
    ::chmod(QFile::encodeName(DATA_PATH() + "/KESMAR_memory/life_memory.json").constData(), 0644);
    ::chmod(QFile::encodeName(DATA_PATH() + "/KESMAR_face_data/user_profiles.json").constData(), 0664);
    set_root(root());
    for (const QString& dir : {DATA_PATH(), MEM_DIR(), FACE_DIR(), CAM_DIR(), ASSIGN_DIR()})
        EXPECT_EQ(mode_of(dir), 0700) << dir.toStdString();
    EXPECT_EQ(mode_of(MEM_FILE()), 0600);
    EXPECT_EQ(mode_of(PROFILES_FILE()), 0600);
    reload();
    EXPECT_EQ(run_feature("save_memory", note("n", "nayi")), "✅ Memory saved — note: 'n'");
    EXPECT_EQ(mode_of(MEM_FILE()), 0600) << "a save keeps the mode";
    QFile::remove(MEM_FILE());
    EXPECT_EQ(run_feature("save_memory", note("m", "phir se")), "✅ Memory saved — note: 'm'");
    EXPECT_EQ(mode_of(MEM_FILE()), 0600) << "a new file is made owner-only";
}

}  // namespace
}  // namespace trevix::test
