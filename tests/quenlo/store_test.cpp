// The store in ~/.vodo_zedi and the shared functions: amounts, durations, folders, the walk.
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixture.h"

namespace quenlo::test {
namespace {

TEST(QuenloShared, AmountsAndDurations) {
    const std::vector<std::pair<double, const char*>> fmt = {
        {200.0, "200"},          {1500, "1500"},     {1500.25, "1,500.25"}, {0, "0"},
        {49.5, "49.50"},         {0.75, "0.75"},     {-3.5, "-3.50"},       {1234567.891, "1,234,567.89"},
        {1e16, "10000000000000000"}, {1500.5, "1,500.50"}, {-0.0, "0"}};
    for (const auto& [n, want] : fmt) EXPECT_EQ(_fmt(n), QString(want)) << n;
    EXPECT_THROW(_fmt(std::numeric_limits<double>::infinity()), std::overflow_error);

    const std::vector<std::pair<double, const char*>> dur = {
        {0, "0s"},     {59.9, "59s"},    {60, "1m"},         {120, "2m"},         {3600, "1h"},
        {7200, "2h"},  {3605, "1h 5s"},  {3725, "1h 2m 5s"}, {90061, "25h 1m 1s"}, {0.4, "0s"}};
    for (const auto& [s, want] : dur) EXPECT_EQ(_dur(s), QString(want)) << s;

    EXPECT_EQ(_num("1,200.50"), 1200.5);
    EXPECT_EQ(_num("1,20,000"), 120000.0);
    EXPECT_EQ(_num("49.5"), 49.5);
    EXPECT_EQ(_num(QString::fromUtf8("७५")), 75.0) << "any script's digits";
    EXPECT_THROW(_num("12a"), std::invalid_argument);
    EXPECT_EQ(grouped(83123.4, 2), "83,123.40");
    EXPECT_EQ(grouped(999.995, 0), "1,000");
}

class QuenloStore : public QuickTest {};

TEST_F(QuenloStore, SavedBytesKeepTextAndNumberKinds) {
    zuvo::Json list = zuvo::Json::array();
    list.push_back({{"what", "₹ chai 🍵"}, {"amt", 200.0}, {"n", 3}, {"ok", true}, {"e", zuvo::Json::object()}, {"l", zuvo::Json::array()}});
    ASSERT_TRUE(q->_save("expenses", list));
    const QByteArray want =
        "[\n  {\n    \"what\": \"₹ chai 🍵\",\n    \"amt\": 200.0,\n    \"n\": 3,\n    \"ok\": true,\n    \"e\": {},\n    \"l\": []\n  }\n]";
    EXPECT_EQ(doc("expenses"), want);
    EXPECT_EQ(q->_load("expenses", zuvo::Json::array()), list);
}

TEST_F(QuenloStore, UnreadableDocumentsGiveTheDefaultAndAreKeptAside) {
    const zuvo::Json def = zuvo::Json::array();
    EXPECT_EQ(q->_load("alarms", def), def) << "missing";
    put("alarms", "{not json");
    EXPECT_EQ(q->_load("alarms", def), def);
    put("water", "{\"a\": \"\xff\xfe\"}");
    EXPECT_EQ(q->_load("water", zuvo::Json::object()), zuvo::Json::object()) << "bytes that are not UTF-8";
    put("habits", "{\"gym\": []}");
    EXPECT_TRUE(q->_load("habits", zuvo::Json::array()).is_object()) << "the stored kind is returned as it is";

    zuvo::test::LogCapture log;
    EXPECT_EQ(ask("alarm 7 pm"), "⏰ Alarm set: 19:00 — Alarm");
    EXPECT_EQ(home().read(".vodo_zedi/alarms.json.bad"), "{not json") << "the damaged file is kept, not overwritten";
    EXPECT_TRUE(log.contains("damaged file kept aside")) << log.lines().join('\n').toStdString();
    EXPECT_EQ(json("alarms").size(), 1u);
}

// Notes, reminders and lists are the user's alone, also those an older run left open.
TEST_F(QuenloStore, DocumentsAreTheUsersAlone) {
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(data("")), 0700);
    EXPECT_EQ(ask("kharcha 200 chai"), "💸 ₹200 (chai) add. Aaj ka total: ₹200");
    EXPECT_EQ(mode(data("expenses.json")), 0600);
    ::chmod(QFile::encodeName(data("")).constData(), 0755);
    ::chmod(QFile::encodeName(data("expenses.json")).constData(), 0644);
    make();
    EXPECT_EQ(mode(data("")), 0700);
    EXPECT_EQ(mode(data("expenses.json")), 0600);
}

TEST_F(QuenloStore, FailedSavesAreToldNotHidden) {
    // The data folder taken away while the assistant runs.
    QDir(data("")).removeRecursively();
    home().write(".vodo_zedi", "a file where the folder was");
    zuvo::test::LogCapture log;
    EXPECT_EQ(ask("alarm 7:30 am uthna"), "❌ Save nahi hua: alarms");
    EXPECT_EQ(ask("kharcha 200 chai"), "❌ Save nahi hua: expenses");
    EXPECT_EQ(ask("paani piya"), "❌ Save nahi hua: water");
    EXPECT_EQ(ask("habit add gym"), "❌ Save nahi hua: habits");
    EXPECT_EQ(ask("event add birthday 15-08"), "❌ Save nahi hua: events");
    EXPECT_EQ(ask("journal: hello"), "❌ Save nahi hua: journal");
    EXPECT_EQ(ask("bookmark add yt youtube.com"), "❌ Save nahi hua: bookmarks");
    EXPECT_EQ(ask("alarm clear"), "❌ Save nahi hua: alarms");
    EXPECT_EQ(ask("clear expenses"), "❌ Save nahi hua: expenses");
    bool said = false;
    for (const QString& l : log.lines()) said = said || l.startsWith("[QUICK] save alarms: ");
    EXPECT_TRUE(said) << log.lines().join('\n').toStdString();
}

TEST_F(QuenloStore, DataFolderThatCannotBeMadeFailsTheLoad) {
    q.reset();
    QDir(data("")).removeRecursively();
    home().write(".vodo_zedi", "x");
    EXPECT_THROW(make(), std::runtime_error);
}

TEST_F(QuenloStore, FolderWords) {
    const QString home_dir = QDir::toNativeSeparators(home().path());
    EXPECT_EQ(q->_folder(std::nullopt), home_dir + "/Downloads");
    EXPECT_EQ(q->_folder(QString("")), home_dir + "/Downloads");
    EXPECT_EQ(q->_folder(QString("DOWNLOADS")), home_dir + "/Downloads");
    EXPECT_EQ(q->_folder(QString(" Photos ")), home_dir + "/Pictures");
    EXPECT_EQ(q->_folder(QString("videos")), home_dir + "/Videos") << "not tested for existence";
    EXPECT_EQ(q->_folder(QString("nosuchword")), std::nullopt);
    QDir().mkpath(home().file("projects"));
    QDir().mkpath(home().file("Work"));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(home().path());
    EXPECT_EQ(q->_folder(QString(" Projects ")), QString("projects")) << "a folder of the working folder";
    EXPECT_EQ(q->_folder(QString("Work")), std::nullopt) << "the lower-cased name is the path";
    QDir::setCurrent(cwd);
}

TEST_F(QuenloStore, WalkPrunesToolAndHiddenFoldersAndStopsAfterTheDeadline) {
    for (const char* f : {"t/a.txt", "t/.dotfile", "t/sub/b.txt", "t/sub/deeper/c.txt", "t/.git/x", "t/node_modules/y",
                          "t/__pycache__/z", "t/.cache/w", "t/sub/.hidden/v", "t/Node_Modules/u"})
        home().write(f, "1");
    QFile::link(home().file("t/sub"), home().file("t/linked"));
    const QString root = home().file("t");
    auto walk_all = [&](double deadline) {
        QStringList out;
        Walk w(root, deadline);
        QString p;
        while (w.next(&p)) out << p.mid(root.size() + 1);
        return out;
    };
    QStringList all = walk_all(clock.wall() + 10);
    QStringList sorted = all;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({".dotfile", "Node_Modules/u", "a.txt", "sub/b.txt", "sub/deeper/c.txt"}))
        << "skip names match exactly; links to folders are not followed";
    EXPECT_LT(all.indexOf("a.txt"), all.indexOf("sub/b.txt")) << "a folder's own files come first";
    EXPECT_LT(all.indexOf("sub/b.txt"), all.indexOf("sub/deeper/c.txt"));

    QStringList late = walk_all(clock.wall() - 1);
    late.sort();
    EXPECT_EQ(late, QStringList({".dotfile", "a.txt"})) << "a passed deadline still gives the root's files";
    EXPECT_TRUE(walk_all(clock.wall() + 10).size() == 5);
    Walk none(home().file("missing"), clock.wall() + 10);
    QString p;
    EXPECT_FALSE(none.next(&p));
}

}  // namespace
}  // namespace quenlo::test
