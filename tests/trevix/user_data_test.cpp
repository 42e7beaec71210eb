// The feature tools' folders are the user's own: one memory per home, saves that say when
// they fail, and older folders beside the program moved in whole.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace trevix::test
