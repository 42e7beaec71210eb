// The Epic Games Launcher and Heroic.
#include "fixture.h"
#include "zuvo_test/fake_program_runner.h"

namespace ruxbane_test {
namespace {

using namespace ruxbane;

class Epic : public RuxbaneTest {
protected:
    void SetUp() override {
        RuxbaneTest::SetUp();
        P::set_os_name("Windows");
        qputenv("PROGRAMDATA", home().path().toUtf8());
    }
    void TearDown() override {
        qunsetenv("PROGRAMDATA");
        RuxbaneTest::TearDown();
    }
    void item(const QString& file, const QByteArray& body) {
        home().write("Epic/EpicGamesLauncher/Data/Manifests/" + file, body);
    }
    // The manifest files in the order the folder lists them.
    QStringList listed() { return listing(home().file("Epic/EpicGamesLauncher/Data/Manifests"), "*.item"); }
    const QString exe = "C:/Epic/EpicGamesLauncher.exe";
};

TEST_F(Epic, ManifestsReadOneByOne) {
    EXPECT_TRUE(_get_epic_games().empty());
    item("a.item", R"({"AppName":"Fn","DisplayName":"Fortnite"})");
    item("b.item", R"({"AppName":"OnlyApp"})");
    item("c.item", R"({"DisplayName":"No App"})");
    item("d.item", R"({"AppName":"","DisplayName":""})");
    item("e.item", "{bad");
    item("f.item", "[1]");
    item("g.item", "\xEF\xBB\xBF{\"AppName\":\"Bom\"}");
    item("h.txt", R"({"AppName":"NotAnItem"})");
    const QMap<QString, QString> records = {{"a.item", "Fn|Fortnite"}, {"b.item", "OnlyApp|OnlyApp"}, {"c.item", "|No App"}};
    QStringList want, got;
    for (const QString& f : listed())
        if (records.contains(f)) want << records[f];
    for (const EpicGame& g : _get_epic_games()) got << g.id + "|" + g.name;
    ASSERT_EQ(want.size(), 3);
    EXPECT_EQ(got, want);
    // Elsewhere than Windows and macOS there is no manifest folder.
    P::set_os_name("Linux");
    EXPECT_TRUE(_get_epic_games().empty());
}

// Manifests are read in the order the folder lists them, never sorted.
TEST_F(Epic, ManifestsComeInTheFoldersOwnListingOrder) {
    // Written neither in name order nor against it.
    for (const char* n : {"g", "c", "k", "a", "i", "e", "l", "b", "h", "d", "j", "f"})
        item(QString(n) + ".item", QString(R"({"AppName":"%1","DisplayName":"Game %1"})").arg(n).toUtf8());
    const QStringList files = listed();
    QStringList sorted = files;
    sorted.sort();
    ASSERT_NE(files, sorted) << "this folder lists its files sorted; the order would prove nothing";
    QStringList want, got;
    for (const QString& f : files) want << f.chopped(5);
    for (const EpicGame& g : _get_epic_games()) got << g.id;
    EXPECT_EQ(got, want);
}

TEST_F(Epic, OneGameLink) {
    item("a.item", R"({"AppName":"Fn","DisplayName":"Fortnite"})");
    item("b.item", R"({"AppName":"Fort2","DisplayName":"Fortress"})");
    runner.install("EpicGamesLauncher.exe");
    // Both match: the one the folder lists first is opened.
    const bool fortnite = listed().indexOf("a.item") < listed().indexOf("b.item");
    EXPECT_EQ(_update_epic_games(exe, QString("FORT")), fortnite ? "Opened Epic for 'Fortnite'." : "Opened Epic for 'Fortress'.");
    EXPECT_EQ(_update_epic_games(exe, QString("fn")), "'fn' not found in Epic.");
    EXPECT_EQ(runner.detached(), QStringList{QString("C:/Epic/EpicGamesLauncher.exe com.epicgames.launcher://apps/%1?action=launch&silent=true")
                                                 .arg(fortnite ? "Fn" : "Fort2")});
    P::FakeProgramRunner none;
    P::set_program_runner(&none);
    EXPECT_EQ(_update_epic_games(exe, QString("fort")).left(21), "Epic update failed: [");
    P::set_program_runner(&runner);
}

TEST_F(Epic, TenLinksHalfASecondApart) {
    for (int i = 0; i < 15; ++i)
        item(QString("g%1.item").arg(i, 2, 10, QChar('0')), QString(R"({"AppName":"A%1","DisplayName":"G%1"})").arg(i).toUtf8());
    runner.install("EpicGamesLauncher.exe");
    runner.script("tasklist", {}, P::program_ok("EpicGamesLauncher.exe  77 Console"));
    EXPECT_EQ(_update_epic_games(exe), "Triggered update check for 15 Epic game(s).");
    const QStringList links = runner.detached();
    ASSERT_EQ(links.size(), 10);
    QStringList want;
    for (const QString& f : listed().mid(0, 10))
        want << exe + " com.epicgames.launcher://apps/A" + QString::number(f.mid(1, 2).toInt()) + "?action=launch&silent=true";
    EXPECT_EQ(links, want) << "the first ten the folder lists";
    ASSERT_EQ(runner.started_at.size(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(runner.started_at[i] - runner.started_at[0], 0.5 * double(i));
    EXPECT_EQ(clock.slept, std::vector<double>(10, 0.5));
    // Not running: the launcher itself is started.
    runner.script("tasklist", {}, P::program_ok("INFO: No tasks"));
    EXPECT_EQ(_update_epic_games(exe), "Epic Games Launcher opened. 15 game(s) will be checked.");
    QDir(home().file("Epic")).removeRecursively();
    EXPECT_EQ(_update_epic_games(exe), "Epic Games Launcher opened.");
}

TEST_F(Epic, HeroicOnLinuxAndTheFinders) {
    P::set_os_name("Linux");
    runner.install("xdg-open");
    EXPECT_FALSE(_find_epic_exe());
    EXPECT_EQ(_update_epic_games(std::nullopt), "Epic Games is not natively supported on Linux. Consider using Heroic Launcher.");
    EXPECT_EQ(_update_epic_games(std::nullopt, QString("")), "Epic Games is not natively supported on Linux. Consider using Heroic Launcher.");
    home().write(".local/bin/heroic", "");
    EXPECT_EQ(_find_epic_exe().value_or(""), home().path() + "/.local/bin/heroic");
    runner.script("pgrep", {"-x", "heroic"}, P::program_ok("9\n"));
    EXPECT_TRUE(_is_epic_running());

    P::set_os_name("Windows");
    set_registry_reader([this](const QString& root, const QString&, const QString&) -> std::optional<QVariant> {
        if (root == "HKEY_CURRENT_USER") return QVariant(home().path() + "/EpicData");
        return QVariant(home().path() + "/Nowhere");
    });
    home().write("EpicData/Binaries/Win64/EpicGamesLauncher.exe", "");
    EXPECT_EQ(_find_epic_exe().value_or(""), home().path() + "/EpicData/Binaries/Win64/EpicGamesLauncher.exe");
}

}  // namespace
}  // namespace ruxbane_test
