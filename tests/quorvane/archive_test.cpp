// Archive extraction (zip-slip, links, tar filters, 7-Zip) and compression read back by unzip.
#include <QDesktopServices>
#include <QUrl>

#include <QRandomGenerator>

#include <fcntl.h>
#include <future>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "fixture.h"
#include "zuvo/program_runner.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/file_limits.h"

namespace {

using qtest::Json;
using qtest::OfficeTest;

class OpenRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};

class Archives : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        QDesktopServices::setUrlHandler("file", &opener, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler("file");
        OfficeTest::TearDown();
    }
    // A ZIP with the given members; a member whose data starts with "->" is a link.
    static void make_zip(const QString& path, const std::vector<std::pair<std::string, std::string>>& members) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_TRUE(z);
        for (const auto& [name, data] : members) {
            const bool link = data.rfind("->", 0) == 0;
            const std::string body = link ? data.substr(2) : data;
            char* copy = static_cast<char*>(malloc(body.size() + 1));
            memcpy(copy, body.data(), body.size());
            zip_source_t* s = zip_source_buffer(z, copy, body.size(), 1);
            const zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
            ASSERT_GE(i, 0) << name;
            if (link) zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    static int python(const QString& script) {
        int status = -1;
        run("python3", {"-c", script}, &status);
        return status;
    }
    OpenRecorder opener;
};

TEST_F(Archives, ZipMembersStayInsideTheDestination) {
    make_zip(work("in/data.zip"), {{"../evil.txt", "e"}, {"/abs.txt", "a"}, {"C:\\win\\w.txt", "w"}, {"sub/../../up.txt", "u"},
                                   {"top/a.txt", "A"}, {"out-link", "->../../outside"}, {"abs-link", "->/etc/passwd"},
                                   {"top/in-link", "->a.txt"}});
    QDir().mkpath(work("in/data"));
    write(work("in/data/before.txt"), "b");
    EXPECT_EQ(text("file_extract", {{"archive_path", zuvo::u8(work("in/data.zip"))}}), "✅ 6 files extract ho gayi: " + work("in/data"));
    EXPECT_EQ(read(work("in/data/evil.txt")), QByteArray("e"));
    EXPECT_EQ(read(work("in/data/abs.txt")), QByteArray("a"));
    EXPECT_EQ(read(work("in/data/win/w.txt")), QByteArray("w"));
    EXPECT_EQ(read(work("in/data/sub/up.txt")), QByteArray("u"));
    EXPECT_EQ(QFileInfo(work("in/data/top/in-link")).symLinkTarget(), work("in/data/top/a.txt"));
    EXPECT_FALSE(QFileInfo(work("in/data/out-link")).isSymLink());
    EXPECT_FALSE(QFileInfo(work("in/data/abs-link")).isSymLink());
    EXPECT_FALSE(QFile::exists(work("evil.txt")));
    EXPECT_FALSE(QFile::exists(work("in/evil.txt")));
    EXPECT_EQ(opener.opened, QStringList{work("in/data")});
}

// No file manager to show the folder (none on the search path, no handler): the answer is the
// extraction's.
TEST_F(Archives, ExtractAnswersWithoutAFileManager) {
    make_zip(work("in/photos.zip"), {{"a.txt", "A"}, {"b/c.txt", "C"}});
    int status = -1;
    run("tar", {"-czf", work("in/notes.tgz"), "-C", work("in"), "photos.zip"}, &status);
    ASSERT_EQ(status, 0);
    QDesktopServices::unsetUrlHandler("file");
    QTemporaryDir nothing;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(nothing.path()));
    EXPECT_FALSE(quorvane::open_with_default(work("in"))) << "a file manager answered";
    EXPECT_EQ(text("file_extract", {{"archive_path", zuvo::u8(work("in/photos.zip"))}}), "✅ 2 files extract ho gayi: " + work("in/photos"));
    EXPECT_EQ(text("file_extract", {{"archive_path", zuvo::u8(work("in/notes.tgz"))}}), "✅ Extract ho gaya: " + work("in/notes"));
    qputenv("PATH", path);
    EXPECT_EQ(read(work("in/photos/b/c.txt")), QByteArray("C"));
    EXPECT_TRUE(QFileInfo(work("in/notes/photos.zip")).isFile());
}

TEST_F(Archives, TarFiltersAndRefusedKinds) {
    const QString make = QStringLiteral(
        "import tarfile, io, sys\n"
        "def add(t, name, data=b'', link=None):\n"
        "    i = tarfile.TarInfo(name)\n"
        "    if link is not None:\n"
        "        i.type = tarfile.SYMTYPE; i.linkname = link; t.addfile(i)\n"
        "    else:\n"
        "        i.size = len(data); t.addfile(i, io.BytesIO(data))\n"
        "for path, mode in [(sys.argv[1], 'w:gz'), (sys.argv[2], 'w:bz2')]:\n"
        "    with tarfile.open(path, mode) as t:\n"
        "        add(t, 'pics/a.txt', b'A'); add(t, '../escape.txt', b'E'); add(t, '/abs/b.txt', b'B')\n"
        "        add(t, 'pics/out', link='../../../etc'); add(t, 'pics/ok', link='a.txt')\n");
    int status = -1;
    run("python3", {"-c", make, work("pics.TAR.GZ"), work("pics.tar.bz2")}, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(text("file_extract", {{"archive_path", "pics.TAR.GZ"}}), "✅ Extract ho gaya: " + work("pics.TAR"));
    EXPECT_EQ(read(work("pics.TAR/pics/a.txt")), QByteArray("A"));
    EXPECT_EQ(read(work("pics.TAR/escape.txt")), QByteArray("E"));
    EXPECT_EQ(read(work("pics.TAR/abs/b.txt")), QByteArray("B"));
    EXPECT_TRUE(QFileInfo(work("pics.TAR/pics/ok")).isSymLink());
    EXPECT_FALSE(QFileInfo(work("pics.TAR/pics/out")).isSymLink());
    EXPECT_FALSE(QFile::exists(work("escape.txt")));
    EXPECT_EQ(text("file_extract", {{"archive_path", "pics.tar.bz2"}, {"destination", "bz"}}), QStringLiteral("✅ Extract ho gaya: bz"));
    EXPECT_EQ(read(work("bz/pics/a.txt")), QByteArray("A"));

    write(work("x.tar.xz"), "not looked at");
    EXPECT_EQ(text("file_extract", {{"archive_path", "x.tar.xz"}}), QStringLiteral("❌ Format supported nahi: .xz"));
    EXPECT_TRUE(QFileInfo(work("x.tar")).isDir());
    run("sh", {"-c", "printf 'plain log\\n' | gzip > '" + work("log.txt.gz") + "'"});
    EXPECT_TRUE(text("file_extract", {{"archive_path", "log.txt.gz"}}).startsWith("❌ Error: "));
    write(work("noext"), "x");
    EXPECT_EQ(text("file_extract", {{"archive_path", "noext"}, {"destination", "d"}}), QStringLiteral("❌ Format supported nahi: "));
    EXPECT_TRUE(call("file_extract", {{"archive_path", "noext"}}).failed) << "its default folder is the file itself";
    EXPECT_EQ(text("file_extract", {{"archive_path", "missing.zip"}}), QStringLiteral("❌ Archive nahi mila: missing.zip"));
}

TEST_F(Archives, SevenZipGoodDamagedMissingAndTimedOut) {
    write(work("src/s.txt"), "seven");
    int status = -1;
    run("7z", {"a", work("good.7z"), work("src/s.txt")}, &status);
    ASSERT_EQ(status, 0) << "7z (p7zip-full) is needed";
    EXPECT_EQ(text("file_extract", {{"archive_path", "good.7z"}}), "✅ Extract ho gaya: " + work("good"));
    EXPECT_EQ(read(work("good/s.txt")), QByteArray("seven"));
    QByteArray bad = read(work("good.7z"));
    bad.replace(bad.size() / 2, 8, "XXXXXXXX");
    write(work("bad.7z"), bad.left(bad.size() - 10));
    EXPECT_TRUE(text("file_extract", {{"archive_path", "bad.7z"}}).startsWith("❌ Error: 7-Zip failed"));

    quorvane::set_7zip_places({"/no/such/7z"});
    EXPECT_EQ(text("file_extract", {{"archive_path", "good.7z"}, {"destination", "x"}}), QStringLiteral("❌ .rar/.7z ke liye 7-Zip install karo"));

    zuvo::platform::FakeProgramRunner fake;
    const QString seven = write(work("bin/7z"), "#!");
    quorvane::set_7zip_places({seven});
    zuvo::platform::ProgramOutcome slow;
    slow.started = true;
    slow.timed_out = true;
    fake.install("7z");
    fake.script("7z", {}, slow);
    zuvo::platform::set_program_runner(&fake);
    write(work("r.rar"), "rar");
    const QString answer = text("file_extract", {{"archive_path", "r.rar"}});
    zuvo::platform::set_program_runner(nullptr);
    EXPECT_TRUE(answer.startsWith("❌ Error: 7-Zip did not finish")) << answer.toStdString();
    ASSERT_EQ(fake.calls().size(), 1u);
    const auto c = fake.calls()[0];
    ASSERT_EQ(c.args.size(), 4);
    EXPECT_EQ(c.args.mid(0, 2), (QStringList{"x", work("r.rar")}));
    EXPECT_TRUE(c.args[2].startsWith("-o" + work("r") + "/.zuvo-extract-")) << "a fresh folder inside the destination";
    EXPECT_EQ(c.args[3], "-y");
    EXPECT_EQ(QDir(work("r")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{}) << "and gone after";
    EXPECT_FALSE(c.stdin_data.has_value()) << "standard input closed";
    EXPECT_GT(c.timeout_ms, 0);
}

TEST_F(Archives, CompressLayoutReadBackByUnzip) {
    write(work("Photos/a.txt"), "a");
    write(work("Photos/.hidden"), "h");
    write(work("Photos/2024/b.jpg"), QByteArray(3000, 'b'));
    QDir().mkpath(work("Photos/empty"));
    const QString answer = text("file_compress", {{"source", "Photos"}});
    const QString zip = work("Photos.zip");
    EXPECT_EQ(answer, "✅ Compressed: " + zip + " (" + quorvane::kb_text(QFileInfo(zip).size()) + " KB)");
    QStringList entries = QString::fromUtf8(run("unzip", {"-Z1", zip})).split('\n', Qt::SkipEmptyParts);
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"Photos/.hidden", "Photos/2024/b.jpg", "Photos/a.txt"}));
    int status = -1;
    run("unzip", {"-tq", zip}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(text("file_compress", {{"source", "Photos"}}).startsWith("✅ Compressed: ")) << "a second call replaces it";

    // An archive inside the source never packs itself.
    text("file_compress", {{"source", "Photos"}, {"output_name", zuvo::u8(work("Photos/self"))}});
    text("file_compress", {{"source", "Photos"}, {"output_name", zuvo::u8(work("Photos/self"))}});
    entries = QString::fromUtf8(run("unzip", {"-Z1", work("Photos/self.zip")})).split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(entries.contains("Photos/self.zip")) << entries.join(",").toStdString();

    write(home().file("Desktop/report.docx"), "r");
    EXPECT_TRUE(text("file_compress", {{"source", "report.docx"}, {"output_name", "backup.ZIP"}}).contains(QStringLiteral("backup.ZIP.zip")));
    EXPECT_EQ(QString::fromUtf8(run("unzip", {"-Z1", work("backup.ZIP.zip")})).trimmed(), QStringLiteral("report.docx"));
    for (const char* f : {"ZIP", "7z"}) {
        EXPECT_EQ(text("file_compress", {{"source", "Photos"}, {"output_name", "other"}, {"format", f}}),
                  QStringLiteral("❌ Format ") + f + " ke liye 7-Zip use karo");
        EXPECT_FALSE(QFile::exists(work(QStringLiteral("other.") + f)));
    }
    QDir().mkpath(work("hollow"));
    EXPECT_TRUE(text("file_compress", {{"source", "hollow"}}).startsWith("✅ Compressed: "));
    run("unzip", {"-tq", work("hollow.zip")}, &status);
    EXPECT_NE(status, 2) << "an empty archive is a ZIP too";
}

// A folder with a named pipe, and links to it, to a device and to nothing: only the regular files
// (and the link to one) are packed, and the call answers.
TEST_F(Archives, CompressPacksRegularFilesOnlyAndOpensNoPipe) {
    write(work("Mixed/a.txt"), "a");
    write(work("Mixed/sub/b.txt"), "b");
    const QByteArray pipe = QFile::encodeName(work("Mixed/pipe"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    for (const auto& [target, name] : {std::pair{"a.txt", "to-a"}, {"pipe", "to-pipe"}, {"/dev/null", "to-null"}, {"gone", "to-gone"}})
        ASSERT_EQ(::symlink(target, QFile::encodeName(work(QStringLiteral("Mixed/") + name)).constData()), 0);

    // Run aside: should the pipe be opened, a writer that comes and goes lets the call end, so
    // the test fails instead of waiting for good.
    auto compress = [&](const QString& source, const QString& output = QString()) {
        auto answer = std::async(std::launch::async, [&] { return quorvane::file_compress(source, output, "zip"); });
        if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "file_compress opened the pipe";
            do {
                const int w = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
                if (w >= 0) ::close(w);
            } while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
        }
        return answer.get();
    };
    const QString answer = compress(work("Mixed"));
    EXPECT_TRUE(answer.startsWith("✅ Compressed: ")) << answer.toStdString();
    QStringList entries = QString::fromUtf8(run("unzip", {"-Z1", work("Mixed.zip")})).split('\n', Qt::SkipEmptyParts);
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"Mixed/a.txt", "Mixed/sub/b.txt", "Mixed/to-a"}));
    EXPECT_EQ(run("unzip", {"-p", work("Mixed.zip"), "Mixed/to-a"}), QByteArray("a"));

    // Nor the files of /proc (one of them, read as root, never ends).
    const QString proc = compress("/proc/self/fdinfo", work("fdinfo"));
    EXPECT_TRUE(proc.startsWith("✅ Compressed: ")) << proc.toStdString();
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(work("fdinfo.zip")).constData(), ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    EXPECT_EQ(zip_get_num_entries(z, 0), 0);
    zip_discard(z);

    // The pipe itself as the source: refused, not opened.
    const QString alone = compress(work("Mixed/pipe"));
    EXPECT_TRUE(alone.startsWith("❌ ")) << alone.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work("Mixed/pipe.zip")));
}

// Each link alone stays inside ("a" -> ".", "b" -> "a/a/a/.." is "a/a" as written), but through
// the real links "b" leads to the folder above the destination: such a link is removed once the
// extraction ends, in a ZIP and in a tar alike; the link that stays inside is kept.
TEST_F(Archives, LinksThatLeadOutThroughOtherLinksAreRemoved) {
    make_zip(work("chain.zip"), {{"a", "->."}, {"b", "->a/a/a/.."}, {"c", "->a/a/x.txt"}, {"x.txt", "x"}});
    const QString make = QStringLiteral(
        "import tarfile, sys\n"
        "with tarfile.open(sys.argv[1], 'w') as t:\n"
        "    for name, link in [('a', '.'), ('b', 'a/a/a/..'), ('c', 'a/a/x.txt')]:\n"
        "        i = tarfile.TarInfo(name); i.type = tarfile.SYMTYPE; i.linkname = link; t.addfile(i)\n");
    int status = -1;
    run("python3", {"-c", make, work("chain.tar")}, &status);
    ASSERT_EQ(status, 0);
    write(work("chain-tar/x.txt"), "x");
    QDir().mkpath(work("chain-tar/old"));
    ASSERT_EQ(::symlink("../../..", QFile::encodeName(work("chain-tar/old/up")).constData()), 0);

    for (const auto& [archive, dest] : {std::pair{"chain.zip", "chain-zip"}, std::pair{"chain.tar", "chain-tar"}}) {
        SCOPED_TRACE(archive);
        const QString answer = text("file_extract", {{"archive_path", archive}, {"destination", dest}});
        EXPECT_TRUE(answer.startsWith("✅ ")) << answer.toStdString();
        EXPECT_TRUE(QFileInfo(work(dest) + "/a").isSymLink());
        EXPECT_FALSE(QFileInfo(work(dest) + "/b").isSymLink()) << "leads out through a";
        EXPECT_EQ(QFileInfo(work(dest) + "/c").canonicalFilePath(), QFileInfo(work(dest) + "/x.txt").canonicalFilePath());
    }
    EXPECT_TRUE(QFileInfo(work("chain-tar/old/up")).isSymLink()) << "a link that was there before is not the extraction's";
}

// A member whose folder is a link the archive made leading out stops the extraction with the
// reason; nothing lands outside and the refused member is not left open (the asan run shows it).
TEST_F(Archives, AMemberThroughALinkOutStopsTheExtraction) {
    make_zip(work("through.zip"), {{"a", "->."}, {"b", "->a/a/a/.."}, {"b/y.txt", "y"}});
    const QString answer = text("file_extract", {{"archive_path", "through.zip"}, {"destination", "in/through"}});
    EXPECT_TRUE(answer.startsWith("❌ Error: member path leaves the destination")) << answer.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work("in/y.txt")));
    EXPECT_FALSE(QFileInfo(work("in/through/b")).isSymLink()) << "the link leading out is removed on the way out too";
}

// A link already in the destination that leads out: a member under it is refused before any
// folder is made, so nothing appears outside (once its folders were made there first).
TEST_F(Archives, NoFolderIsMadeThroughALinkOutAlreadyThere) {
    QDir().mkpath(work("in/pre"));
    QDir().mkpath(work("outside"));
    ASSERT_EQ(::symlink(QFile::encodeName(work("outside")).constData(), QFile::encodeName(work("in/pre/l")).constData()), 0);
    make_zip(work("pre.zip"), {{"l/a/b/x.txt", "x"}});
    const QString answer = text("file_extract", {{"archive_path", "pre.zip"}, {"destination", "in/pre"}});
    EXPECT_TRUE(answer.startsWith("❌ Error: member path leaves the destination")) << answer.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work("outside/a"))) << "a folder was made outside";
}

// 7-Zip follows links already where it extracts: a folder link there that leads out refuses a
// member under it, a file link is replaced, and nothing outside changes. A link inside is kept;
// a failed run leaves nothing behind, nor does an entry whose name is no UTF-8.
TEST_F(Archives, SevenZipNeverWritesThroughALinkAlreadyThere) {
    if (!quorvane::_find_7zip()) GTEST_SKIP() << "no 7-Zip here";
    write(work("src/l/x.txt"), "x");
    write(work("src/f.txt"), "new");
    write(work("src/keep.txt"), "k");
    write(work("src/sub/k.txt"), "k");
    ASSERT_EQ(::symlink("k.txt", QFile::encodeName(work("src/sub/in")).constData()), 0);
    int status = -1;
    run("sh", {"-c", "cd '" + work("src") + "' && 7z a -bd -snl ../pre.7z f.txt keep.txt l/x.txt >/dev/null && 7z a -bd -snl ../links.7z sub >/dev/null"},
        &status);
    ASSERT_EQ(status, 0);
    write(work("outside/secret.txt"), "secret");
    QDir().mkpath(work("in/pre"));
    ASSERT_EQ(::symlink(QFile::encodeName(work("outside")).constData(), QFile::encodeName(work("in/pre/l")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(work("outside/secret.txt")).constData(), QFile::encodeName(work("in/pre/f.txt")).constData()), 0);

    const QString answer = text("file_extract", {{"archive_path", "pre.7z"}, {"destination", "in/pre"}});
    EXPECT_TRUE(answer.startsWith("❌ Error: member path leaves the destination")) << answer.toStdString();
    EXPECT_EQ(QDir(work("outside")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"secret.txt"});
    EXPECT_EQ(read(work("outside/secret.txt")), QByteArray("secret"));
    EXPECT_FALSE(QFileInfo(work("in/pre/f.txt")).isSymLink());
    EXPECT_EQ(read(work("in/pre/f.txt")), QByteArray("new"));
    EXPECT_EQ(QDir(work("in/pre")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), (QStringList{"f.txt", "keep.txt", "l"}))
        << "the private folder is gone";

    EXPECT_EQ(text("file_extract", {{"archive_path", "links.7z"}, {"destination", "in/links"}}), QStringLiteral("✅ Extract ho gaya: in/links"));
    EXPECT_EQ(QFileInfo(work("in/links/sub/in")).symLinkTarget(), work("in/links/sub/k.txt")) << "a link inside is kept";

    // A name that is no UTF-8 (7-Zip writes it as the archive has it) stays behind with the
    // private folder, which goes all the same.
    const QString raw = QStringLiteral(
        "import tarfile, io, sys\n"
        "with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT, encoding='latin-1') as t:\n"
        "    for n in ['\\xff\\xfe.txt', 'ok.txt']:\n"
        "        i = tarfile.TarInfo(n); i.size = 1; t.addfile(i, io.BytesIO(b'x'))\n");
    run("python3", {"-c", raw, work("raw.7z")}, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(text("file_extract", {{"archive_path", "raw.7z"}, {"destination", "in/raw"}}), QStringLiteral("✅ Extract ho gaya: in/raw"));
    EXPECT_EQ(QDir(work("in/raw")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"ok.txt"});

    write(work("broken.7z"), read(work("pre.7z")).left(40));
    EXPECT_TRUE(text("file_extract", {{"archive_path", "broken.7z"}, {"destination", "in/broken"}}).startsWith("❌ Error: 7-Zip failed"));
    EXPECT_EQ(QDir(work("in/broken")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

// A destination that fills up: the extraction stops with the system's reason and leaves no part
// of the member it was writing (the members written before it stay whole). Needs a small
// file system of its own (a 1 MB tmpfs, mounted as root); skips where none can be mounted.
TEST_F(Archives, FullDiskStopsWithTheReasonAndLeavesNoHalfFile) {
    const QString full = work("full");
    QDir().mkpath(full);
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    struct Unmount {
        QString at;
        ~Unmount() { ::umount2(QFile::encodeName(at).constData(), MNT_DETACH); }
    } unmount{full};

    QByteArray big(3 << 20, '\0');  // random bytes: no compression makes them small
    QRandomGenerator rng(7);
    for (int i = 0; i < big.size(); i += 4) {
        const quint32 v = rng.generate();
        memcpy(big.data() + i, &v, 4);
    }
    write(work("src/first.txt"), "whole");
    write(work("src/big.bin"), big);
    make_zip(work("big.zip"), {{"first.txt", "whole"}, {"big.bin", big.toStdString()}});
    int status = -1;
    run("tar", {"-czf", work("big.tgz"), "-C", work("src"), "first.txt", "big.bin"}, &status);
    ASSERT_EQ(status, 0);

    struct Case {
        const char* archive;
        const char* dest;
    };
    for (const Case& c : {Case{"big.zip", "full/zip"}, Case{"big.tgz", "full/tgz"}}) {
        SCOPED_TRACE(c.archive);
        const QString answer = text("file_extract", {{"archive_path", c.archive}, {"destination", c.dest}});
        EXPECT_TRUE(answer.startsWith("❌ Error: ")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("No space left on device")) << answer.toStdString();
        EXPECT_FALSE(QFileInfo::exists(work(c.dest) + "/big.bin")) << "half-written member left behind";
        EXPECT_EQ(read(work(c.dest) + "/first.txt"), QByteArray("whole"));
        QDir(work(c.dest)).removeRecursively();
    }
}

}  // namespace

namespace {

using qtest::Json;

// A compress that fails (a source that is no file, a disk that fills up) answers the error and
// leaves the archive that stood under the output's name byte for byte, and no part beside it.
TEST_F(Archives, AFailedCompressKeepsTheArchiveThatWasThere) {
    write(work("Photos/a.txt"), "a");
    ASSERT_TRUE(text("file_compress", {{"source", "Photos"}, {"output_name", "backup"}}).startsWith("✅ Compressed: "));
    const QByteArray archive = read(work("backup.zip"));
    ASSERT_FALSE(archive.isEmpty());
    ASSERT_EQ(::mkfifo(QFile::encodeName(work("pipe")).constData(), 0600), 0);
    const QString answer = text("file_compress", {{"source", "pipe"}, {"output_name", "backup"}});
    EXPECT_TRUE(answer.startsWith("❌ Error: not a regular file")) << answer.toStdString();
    EXPECT_EQ(read(work("backup.zip")), archive);
    int status = -1;
    run("unzip", {"-tq", work("backup.zip")}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(zuvo::test::every_entry(work()),
              (QStringList{"Photos", "backup.zip", "pipe"}));

    // A disk that fills up half way: a small file system of its own (mounted as root).
    const QString full = work("full");
    QDir().mkpath(full);
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) return;
    struct Unmount {
        QString at;
        ~Unmount() { ::umount2(QFile::encodeName(at).constData(), MNT_DETACH); }
    } unmount{full};
    ASSERT_TRUE(QFile::copy(work("backup.zip"), full + "/backup.zip"));
    QByteArray big(1 << 20, '\0');  // random bytes: no compression makes them small
    QRandomGenerator rng(11);
    for (int i = 0; i < big.size(); i += 4) {
        const quint32 v = rng.generate();
        memcpy(big.data() + i, &v, 4);
    }
    write(work("Big/big.bin"), big);
    const QString filled = text("file_compress", {{"source", "Big"}, {"output_name", zuvo::u8(full + "/backup.zip")}});
    EXPECT_TRUE(filled.startsWith("❌ Error: ")) << filled.toStdString();
    EXPECT_EQ(read(full + "/backup.zip"), archive);
    EXPECT_EQ(zuvo::test::every_entry(full), QStringList{"backup.zip"});
}

// An archive at the longest name the file system takes (255 bytes), read back by unzip.
TEST_F(Archives, CompressAtTheLongestNameTheFileSystemTakes) {
    write(work("Photos/a.txt"), "a");
    const QString name = zuvo::test::name_of_bytes(255, ".zip");
    ASSERT_EQ(name.toUtf8().size(), 255);
    const QString answer = text("file_compress", {{"source", "Photos"}, {"output_name", zuvo::u8(name)}});
    EXPECT_TRUE(answer.startsWith("✅ Compressed: " + name)) << answer.toStdString();
    EXPECT_EQ(QString::fromUtf8(run("unzip", {"-Z1", work(name)})).trimmed(), QStringLiteral("Photos/a.txt"));
    EXPECT_EQ(zuvo::test::every_entry(work()), (QStringList{"Photos", name}));
}

}  // namespace

#include "archive_test.moc"
