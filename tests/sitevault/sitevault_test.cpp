#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "sitevault/sitevault.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using sitevault::Json;
using sitevault::Sitevault;

namespace {

class FixedClock : public zuvo::Clock {
public:
    double wall() const override { return now.load(); }
    std::atomic<double> now{1700000000.25};
};

QString local_stamp(qint64 secs) {
    return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

Json info(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Json j = Json::object();
    for (const auto& [k, v] : fields) j[k] = v;
    return j;
}

class Records : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::set_clock(&clock);
        path = home().file(QStringLiteral("projects.json"));
    }
    void TearDown() override {
        zuvo::set_clock(nullptr);
        HomeTest::TearDown();
    }
    QByteArray bytes() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    FixedClock clock;
    QString path;
};

}  // namespace

TEST_F(Records, FileBytesOrderAndStamps) {
    Sitevault db(path);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(db.all_projects(), Json::array());
    db.save_project(QStringLiteral("café-site"), info({{"project_name", "café-site"},
                                                       {"local_path", "/p/café-site"},
                                                       {"github_url", "https://github.com/u/café-site"},
                                                       {"vercel_url", ""},
                                                       {"preview_url", "http://localhost:8000"}}));
    const QString t1 = local_stamp(1700000000) + QStringLiteral(".250000");
    const QByteArray expected = QStringLiteral(
        "{\n"
        "  \"café-site\": {\n"
        "    \"project_name\": \"café-site\",\n"
        "    \"local_path\": \"/p/café-site\",\n"
        "    \"github_url\": \"https://github.com/u/café-site\",\n"
        "    \"vercel_url\": \"\",\n"
        "    \"preview_url\": \"http://localhost:8000\",\n"
        "    \"updated_at\": \"%1\",\n"
        "    \"created_at\": \"%1\"\n"
        "  }\n"
        "}").arg(t1).toUtf8();
    EXPECT_EQ(bytes(), expected);

    // A later save merges: named fields and updated_at change, the rest and the places stay.
    clock.now = 1700000100.0;
    db.save_project(QStringLiteral("b"), info({{"github_url", "g"}}));
    db.save_project(QStringLiteral("café-site"), info({{"github_url", "https://github.com/u/x"},
                                                       {"vercel_url", "https://x.app"},
                                                       {"preview_url", "http://localhost:8001"},
                                                       {"updated_at", "ignored"}}));
    const Json all = Json::parse(bytes().toStdString());
    EXPECT_EQ(all.begin().key(), "café-site");
    const Json& r = all["café-site"];
    QStringList keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys << zuvo::qs(it.key());
    EXPECT_EQ(keys, QStringList({"project_name", "local_path", "github_url", "vercel_url", "preview_url", "updated_at",
                                 "created_at"}));
    EXPECT_EQ(r["local_path"], "/p/café-site");
    EXPECT_EQ(r["vercel_url"], "https://x.app");
    EXPECT_EQ(r["updated_at"], zuvo::u8(local_stamp(1700000100)));  // an exact second has no fraction
    EXPECT_EQ(r["created_at"], zuvo::u8(t1));
    EXPECT_EQ(all["b"], Json::parse("{\"github_url\": \"g\", \"updated_at\": \"" + zuvo::u8(local_stamp(1700000100)) +
                                    "\", \"created_at\": \"" + zuvo::u8(local_stamp(1700000100)) + "\"}"));
    EXPECT_FALSE(bytes().endsWith('\n'));

    // A given created_at stays; get and a second store see the same records.
    db.save_project(QStringLiteral("c"), info({{"created_at", "2020-01-01T00:00:00"}}));
    EXPECT_EQ((*db.get(QStringLiteral("c")))["created_at"], "2020-01-01T00:00:00");
    EXPECT_FALSE(db.get(QStringLiteral("nobody")).has_value());
    const Sitevault again(path);
    EXPECT_EQ(again.all_projects().size(), 3u);
    EXPECT_EQ(again.get(QStringLiteral("café-site")), db.get(QStringLiteral("café-site")));
}

TEST_F(Records, UnreadableFilesStartEmptyAndAreKeptAsideBeforeTheSave) {
    const QByteArray damaged[] = {"[1, 2]", "42", "\"text\"", "null", "{\"a\": ", QByteArray("{\"a\xff\": {}}")};
    for (const QByteArray& content : damaged) {
        SCOPED_TRACE(content.toStdString());
        for (const QString& f : QDir(home().path()).entryList({"projects.json*"})) QFile::remove(home().file(f));
        home().write(QStringLiteral("projects.json"), content);
        zuvo::test::LogCapture log;
        Sitevault db(path);
        EXPECT_EQ(db.all_projects(), Json::array());
        EXPECT_TRUE(log.lines().isEmpty());  // nothing is said while only reading
        EXPECT_EQ(bytes(), content);
        db.save_project(QStringLiteral("x"), info({{"github_url", "g"}}));
        EXPECT_EQ(home().read(QStringLiteral("projects.json.bad")), content);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("[Hexaloom] damaged file kept aside: ")));
        EXPECT_EQ(Json::parse(bytes().toStdString()).size(), 1u);
        db.save_project(QStringLiteral("y"), info({}));
        EXPECT_FALSE(QFileInfo::exists(path + ".bad.2"));
    }
}

TEST_F(Records, FailedWritesAndForeignMembers) {
    Sitevault lost(home().file(QStringLiteral("no-folder/projects.json")));
    EXPECT_THROW(lost.save_project(QStringLiteral("x"), info({{"github_url", "g"}})), std::runtime_error);
    EXPECT_EQ((*lost.get(QStringLiteral("x")))["github_url"], "g");  // kept in memory for the next save
    QDir().mkpath(home().file(QStringLiteral("no-folder")));
    lost.save_project(QStringLiteral("y"), info({}));
    EXPECT_EQ(Sitevault(home().file(QStringLiteral("no-folder/projects.json"))).all_projects().size(), 2u);

    home().write(QStringLiteral("projects.json"), "{\"odd\": [1], \"ok\": {\"a\": \"b\"}}");
    Sitevault db(path);
    EXPECT_EQ(*db.get(QStringLiteral("odd")), Json::parse("[1]"));
    EXPECT_THROW(db.save_project(QStringLiteral("odd"), info({{"a", "b"}})), std::runtime_error);
    EXPECT_EQ(bytes(), QByteArray("{\"odd\": [1], \"ok\": {\"a\": \"b\"}}"));
    db.save_project(QStringLiteral("ok"), info({}));
    EXPECT_EQ(Json::parse(bytes().toStdString())["odd"], Json::parse("[1]"));
}

TEST_F(Records, EightThreadsSavingLoseNothing) {
    Sitevault db(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&db, t]() {
            for (int i = 0; i < 25; ++i) {
                Json fields = Json::object();
                fields["github_url"] = "https://github.com/u/p" + std::to_string(t) + "-" + std::to_string(i);
                db.save_project(QStringLiteral("p%1-%2").arg(t).arg(i), fields);
                db.save_project(QStringLiteral("shared"), Json{{"last", t}});
            }
        });
    for (auto& th : threads) th.join();
    const Sitevault reread(path);
    EXPECT_EQ(reread.all_projects().size(), 8u * 25u + 1u);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_TRUE(reread.get(QStringLiteral("p%1-%2").arg(t).arg(i)).has_value()) << t << " " << i;
}
