// Icons drawn at one start are read back at the next one, with the same pixels; a kept file
// that is damaged, cut short, foreign or a link is not used.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "skelda/icons.h"
#include "skelda/sidebar.h"
#include "zuvo_test/temp_home.h"

using namespace skelda;

namespace {

struct Ask {
    const char* name;
    const char* color;
    int size;
    double stroke;
};
const std::vector<Ask> ASKS = {
    {"home", "#FFFFFF", 22, 1.7}, {"send", "#FF2E43", 18, 1.7}, {"gear", "#C9C6CF", 40, 2.25}, {"dot", "#ABCDEF", 1, 1.7}};

QString icons_dir() { return QDir::homePath() + QStringLiteral("/.cache/zuvo/icons"); }

QStringList kept_files() { return QDir(icons_dir()).entryList({QStringLiteral("icons-*.bin")}, QDir::Files); }

QString kept_path() {
    const QStringList files = kept_files();
    return files.size() == 1 ? icons_dir() + QLatin1Char('/') + files.first() : QString();
}

// Asks for every picture; returns how many had to be drawn.
int ask_all(const std::vector<Ask>& asks = ASKS) {
    const int before = _icons_drawn();
    for (const Ask& a : asks) {
        const QPixmap& pm = svg_pixmap(a.name, a.color, a.size, a.stroke);
        const QPixmap fresh = svg_render(a.name, a.color, a.size, a.stroke);
        EXPECT_EQ(pm.devicePixelRatio(), 2.0) << a.name;
        EXPECT_EQ(pm.toImage().format(), fresh.toImage().format()) << a.name;
        EXPECT_EQ(pm.toImage(), fresh.toImage()) << a.name;
    }
    return _icons_drawn() - before;
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& data) {
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

}  // namespace

TEST(KeptIcons, ComeBackAtTheNextStartWithTheSamePixels) {
    zuvo::test::TempHome home;
    _forget_icons();
    EXPECT_EQ(ask_all(), 4);
    EXPECT_TRUE(kept_files().isEmpty()) << "nothing is written until asked";
    ASSERT_TRUE(keep_icons());
    ASSERT_EQ(kept_files().size(), 1);

    _forget_icons();
    EXPECT_EQ(ask_all(), 0) << "read back, not drawn";
    const QByteArray first = read_file(kept_path());
    ASSERT_TRUE(keep_icons());
    EXPECT_EQ(read_file(kept_path()), first) << "nothing new: the file stays as it is";

    // A new picture is drawn and kept beside the others; those not asked for stay kept.
    const std::vector<Ask> more = {{"cpu", "#FFFFFF", 22, 1.7}};
    EXPECT_EQ(ask_all(more), 1);
    ASSERT_TRUE(keep_icons());
    _forget_icons();
    EXPECT_EQ(ask_all(more), 0);
    svg_pixmap("x", "#FFFFFF", 12, 1.7);
    ASSERT_TRUE(keep_icons());
    _forget_icons();
    EXPECT_EQ(ask_all(), 0);
    EXPECT_EQ(ask_all(more), 0);
    EXPECT_EQ(kept_files().size(), 1);

    // With nothing kept (ZUVO_NO_KEPT=1) the file is neither read nor written.
    const QByteArray kept = read_file(kept_path());
    ASSERT_FALSE(kept.isEmpty());
    qputenv("ZUVO_NO_KEPT", "1");
    _forget_icons();
    EXPECT_EQ(ask_all(), 4) << "drawn, not read back";
    svg_pixmap("chat", "#FFFFFF", 22, 1.7);
    EXPECT_FALSE(keep_icons());
    EXPECT_EQ(read_file(kept_path()), kept);
    qunsetenv("ZUVO_NO_KEPT");

    // Unknown names are still refused, and nothing of them is kept.
    EXPECT_THROW(svg_pixmap("nothing-here"), std::out_of_range);
    _forget_icons();
}

TEST(KeptIcons, DamagedForeignOrLinkedFilesAreNotUsedAndAreWrittenAnew) {
    struct Damage {
        const char* what;
        std::function<void(QByteArray&)> apply;
        int drawn;  // of the four pictures
    };
    const std::vector<Damage> damages = {
        {"a pixel of the last picture", [](QByteArray& b) { b[b.size() - 9] = char(b[b.size() - 9] ^ 0x10); }, 1},
        {"a byte of the index", [](QByteArray& b) { b[40] = char(b[40] ^ 0x01); }, 4},
        {"another registry or Qt", [](QByteArray& b) { b[8] = char(b[8] == '0' ? '1' : '0'); }, 4},
        {"cut short", [](QByteArray& b) { b.chop(100); }, 4},
        {"cut to its head", [](QByteArray& b) { b.truncate(20); }, 4},
        {"empty", [](QByteArray& b) { b.clear(); }, 4},
        {"not ours", [](QByteArray& b) { b = QByteArray(b.size(), 'z'); }, 4},
    };
    for (const Damage& d : damages) {
        zuvo::test::TempHome home;
        _forget_icons();
        ask_all();
        ASSERT_TRUE(keep_icons());
        const QString path = kept_path();
        ASSERT_FALSE(path.isEmpty());
        QByteArray bytes = read_file(path);
        d.apply(bytes);
        write_file(path, bytes);
        _forget_icons();
        EXPECT_EQ(ask_all(), d.drawn) << d.what;
        ASSERT_TRUE(keep_icons()) << d.what;
        _forget_icons();
        EXPECT_EQ(ask_all(), 0) << d.what << ": written anew";
    }

    // A link in the file's place is not followed, and is replaced by a file.
    zuvo::test::TempHome home;
    _forget_icons();
    ask_all();
    ASSERT_TRUE(keep_icons());
    const QString path = kept_path();
    const QString elsewhere = home.file(QStringLiteral("elsewhere.bin"));
    ASSERT_TRUE(QFile::rename(path, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, path));
    _forget_icons();
    EXPECT_EQ(ask_all(), 4);
    ASSERT_TRUE(keep_icons());
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(elsewhere).isFile());
    _forget_icons();
    EXPECT_EQ(ask_all(), 0);
    _forget_icons();
}

TEST(KeptIcons, FilesOfAnotherRegistryAreRemovedWhenKept) {
    zuvo::test::TempHome home;
    _forget_icons();
    QDir().mkpath(icons_dir());
    write_file(icons_dir() + QStringLiteral("/icons-0123456789abcdef.bin"), "old");
    write_file(icons_dir() + QStringLiteral("/notes.txt"), "mine");
    ask_all();
    ASSERT_TRUE(keep_icons());
    EXPECT_EQ(kept_files().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(icons_dir() + QStringLiteral("/icons-0123456789abcdef.bin")));
    EXPECT_TRUE(QFileInfo::exists(icons_dir() + QStringLiteral("/notes.txt")));
    _forget_icons();
}

// The sidebar made at a start that reads its icons back, with home made active from the first,
// paints as one whose icons were drawn and whose home button was made active afterwards.
TEST(KeptIcons, TheSidebarPaintsAsBefore) {
    zuvo::test::TempHome home;
    _forget_icons();
    auto paint = [](Sidebar& bar) {
        bar.resize(300, 900);
        return bar.grab().toImage();
    };
    Sidebar drawn;
    ASSERT_TRUE(drawn._active_key);
    drawn.set_active(QStringLiteral("chat"));
    drawn.set_active(QStringLiteral("home"));
    const QImage before = paint(drawn);
    ASSERT_TRUE(keep_icons());
    _forget_icons();

    const int was = _icons_drawn();
    Sidebar read_back;
    EXPECT_EQ(_icons_drawn(), was) << "every icon read back";
    EXPECT_EQ(*read_back._active_key, "home");
    EXPECT_EQ(paint(read_back), before);
    // And it still moves its active button as before.
    read_back.set_active(QStringLiteral("chat"));
    drawn.set_active(QStringLiteral("chat"));
    EXPECT_EQ(paint(read_back), paint(drawn));
    _forget_icons();
}
