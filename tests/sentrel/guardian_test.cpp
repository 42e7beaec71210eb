// The screen guardian, ticked directly with a scripted screen, title, busy test and clock.
#include <QBuffer>
#include <QImageReader>
#include <QPluginLoader>
#include <QSemaphore>
#include <QThread>
#include <condition_variable>
#include <set>
#include <thread>

#include "fixture.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_window_system.h"

namespace sentrel_test {
namespace {

using sentrel::Guardian;

std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
}

QSize jpeg_size(const QByteArray& jpeg) {
    QBuffer buf;
    buf.setData(jpeg);
    QImageReader reader(&buf, "JPEG");
    return reader.size();
}

TEST_F(GuardianTest, IntervalIsClampedAndReadEachTime) {
    EXPECT_EQ(g->interval(), 45) << "missing";
    const std::vector<std::pair<Json, int>> cases = {{5, 15}, {1000, 300}, {"abc", 15}, {60.9, 60}, {"120", 120}, {15, 15}, {300, 300}};
    for (const auto& [stored, expect] : cases) {
        tuneset::set_("guardian_interval", stored);
        EXPECT_EQ(g->interval(), expect) << stored.dump();
    }
}

TEST_F(GuardianTest, TitlesThatPause) {
    struct Case {
        QString title;
        bool paused;
    };
    const std::vector<Case> cases = {
        {"Jupiter Notebook", true}, {"BANK statement - Viewer", true}, {"Laptop deals", false},
        {"OTP verification", true}, {"Your otp is here", true},       {"ZUVO — Settings", true},
        {"zuvo notes", false},      {"", false},                        {"1Password", true},
        {"InPrivate - Edge", true}, {"Terminal — build", false},        {"Enter verification code", true},
    };
    says("OK");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        g = make();
        set_title(c.title);
        const int before = grabs;
        g->_tick();
        EXPECT_EQ(take_words(), c.paused ? QStringList({"paused"}) : QStringList({"analyzing", "watching"}));
        EXPECT_EQ(grabs - before, c.paused ? 0 : 1) << "no screenshot while paused";
    }
}

TEST_F(GuardianTest, ForegroundTitleComesFromTheWindowSystem) {
    zuvo::platform::FakeWindowSystem windows;
    zuvo::platform::set_window_system(&windows);
    EXPECT_EQ(sentrel::_foreground_title(), "") << "no window in front";
    windows.add("Editor");
    windows.active_id = windows.add("  Net Banking - Home \n");
    EXPECT_EQ(sentrel::_foreground_title(), "Net Banking - Home");

    // The guardian's own title source is this one.
    sentrel::Sources src;
    src.grab = [] { return grey(50); };
    Guardian real_title([] { return false; }, {}, src);
    QStringList said;
    QObject::connect(&real_title, &Guardian::sig_state, &real_title, [&](const QString& w) { said << w; },
                     Qt::DirectConnection);
    real_title._tick();
    EXPECT_EQ(said, QStringList({"paused"}));

    windows.is_available = false;
    windows.active_id = 0;
    EXPECT_EQ(sentrel::_foreground_title(), "");
    zuvo::platform::set_window_system(nullptr);
}

TEST_F(GuardianTest, BusyIsAskedFirstAndStopsTheLook) {
    busy = true;
    set_title("anything");
    g->_tick();
    EXPECT_EQ(take_words(), QStringList({"paused"}));
    EXPECT_EQ(title_reads.load(), 1) << "the title is read before the busy test";
    EXPECT_EQ(busy_calls.load(), 1);
    EXPECT_EQ(grabs.load(), 0);

    sentrel::HAS_MSS = false;
    g->_tick();
    EXPECT_TRUE(take_words().isEmpty()) << "without screen capture a tick says nothing";
    EXPECT_EQ(busy_calls.load(), 1);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(GuardianTest, StateWordsAlertAndCoolDown) {
    says("Sir, terminal mein typo hai: 'pip instal'.");
    g->_tick();
    EXPECT_EQ(take_words(), QStringList({"analyzing", "watching"}));
    EXPECT_EQ(take_alerts(), QStringList({"Sir, terminal mein typo hai: 'pip instal'."}));
    EXPECT_EQ(g->checks(), 1);
    EXPECT_EQ(g->alerts(), 1);
    const double t0 = clock.now;
    EXPECT_DOUBLE_EQ(g->_last_alert(), t0);

    // Within 120 s: paused, no screenshot; at exactly 120 s the cool-down is over.
    show(grey(200));
    clock.now = t0 + 119.9;
    const int grabs_before = grabs;
    g->_tick();
    EXPECT_EQ(take_words(), QStringList({"paused"}));
    EXPECT_EQ(grabs.load(), grabs_before);
    clock.now = t0 + 120;
    says("OK");
    g->_tick();
    EXPECT_EQ(take_words(), QStringList({"analyzing", "watching"}));
    EXPECT_EQ(g->checks(), 2);

    // The same screen again: watching, no model call.
    const size_t asked = model_calls();
    g->_tick();
    EXPECT_EQ(take_words(), QStringList({"watching"}));
    EXPECT_EQ(model_calls(), asked);
    EXPECT_EQ(g->checks(), 2);
    EXPECT_EQ(g->alerts(), 1);
}

TEST_F(GuardianTest, ModelFailureIsLoggedAndTheFrameNotSentAgain) {
    model->queue("/v1beta/models/", zuvo::test::FakeReply{400, R"({"error": {"message": "bad request"}})"});
    g->_safe_tick();
    EXPECT_EQ(take_words(), QStringList({"analyzing"})) << "left at analyzing";
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].startsWith("[Guardian] GeminiError: HTTP 400")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("zk-guard-key-2468"));
    EXPECT_EQ(g->checks(), 1);
    const size_t asked = model_calls();
    g->_safe_tick();
    EXPECT_EQ(take_words(), QStringList({"watching"}));
    EXPECT_EQ(model_calls(), asked);

    // A key the client cannot find is the same kind of failure, never an alert.
    key.clear();
    show(grey(30));
    g->_safe_tick();
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines()[1], "[Guardian] GeminiError: API key set nahi hai");
    EXPECT_TRUE(take_alerts().isEmpty());

    // A screen that cannot be grabbed fails the tick the same way.
    show(QImage());
    g->_safe_tick();
    EXPECT_EQ(log.lines().size(), 3);
    EXPECT_EQ(log.lines()[2], "[Guardian] CaptureError: no primary screen");
}

TEST_F(GuardianTest, MeanDifferenceOfExactlyTwoIsAChange) {
    says("OK");
    show(grey(100));
    g->_tick();
    take_words();
    show(grey(101));
    g->_tick();
    EXPECT_EQ(take_words(), QStringList({"watching"})) << "1.0 is unchanged";
    show(grey(102));
    g->_tick();
    EXPECT_EQ(take_words(), QStringList({"analyzing", "watching"})) << "2.0 against the last analysed frame";
    // Slow drift adds up against the analysed reference.
    show(grey(103));
    g->_tick();
    show(grey(104));
    g->_tick();
    EXPECT_EQ(take_words(), QStringList({"watching", "analyzing", "watching"}));
    EXPECT_EQ(g->checks(), 3);

    EXPECT_DOUBLE_EQ(sentrel::mean_difference(sentrel::Fingerprint(2304, 0), sentrel::Fingerprint(2304, 255)), 255.0)
        << "signed arithmetic, no wrap-around";
}

TEST_F(GuardianTest, FramesAreDownscaledAndFingerprintedWhole) {
    const std::vector<std::pair<QSize, QSize>> cases = {{{2560, 1440}, {1280, 720}}, {{1366, 768}, {1280, 719}},
                                                        {{1280, 1024}, {1280, 1024}}, {{800, 600}, {800, 600}}};
    for (const auto& [in, out] : cases) {
        show(grey(90, in.width(), in.height()));
        const auto [jpeg, fp] = g->_grab_jpeg();
        ASSERT_FALSE(jpeg.isEmpty());
        EXPECT_TRUE(jpeg.startsWith("\xff\xd8")) << "JPEG";
        EXPECT_EQ(jpeg_size(jpeg), out) << in.width() << "x" << in.height();
        EXPECT_EQ(fp.size(), 64u * 36u);
    }
    // Left half black, right half white: the fingerprint sees the whole frame, blue-green-red to grey.
    QImage split(2560, 1440, QImage::Format_RGB32);
    split.fill(Qt::black);
    for (int y = 0; y < 1440; ++y)
        for (int x = 1280; x < 2560; ++x) split.setPixel(x, y, qRgb(255, 255, 255));
    show(split);
    const auto fp = g->_grab_jpeg().second;
    EXPECT_EQ(fp[0], 0);
    EXPECT_EQ(fp[63], 255);
    EXPECT_EQ(fp[35 * 64 + 63], 255);
    QImage blue(640, 360, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    show(blue);
    EXPECT_EQ(g->_grab_jpeg().second[0], 29) << "OpenCV's grey weights (0.114 for blue)";
}

TEST_F(GuardianTest, RequestBodyAtTheModelService) {
    says("OK");
    show(grey(120, 2560, 1440));
    g->_tick();
    const auto reqs = model->requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_NE(reqs[0].target.find(":generateContent?key=zk-guard-key-2468"), std::string::npos);
    Json body;
    ASSERT_TRUE(zuvo::json_parse(reqs[0].body, body));
    EXPECT_EQ(keys_of(body), (std::vector<std::string>{"contents", "generationConfig"}));
    ASSERT_EQ(body["contents"].size(), 1u);
    const Json& content = body["contents"][0];
    EXPECT_EQ(keys_of(content), (std::vector<std::string>{"role", "parts"}));
    EXPECT_EQ(content["role"], "user");
    ASSERT_EQ(content["parts"].size(), 2u);
    EXPECT_EQ(keys_of(content["parts"][0]), (std::vector<std::string>{"text"}));
    EXPECT_EQ(content["parts"][0]["text"].get<std::string>(), sentrel::PROMPT.toStdString());
    EXPECT_EQ(keys_of(content["parts"][1]), (std::vector<std::string>{"inline_data"}));
    const Json& data = content["parts"][1]["inline_data"];
    EXPECT_EQ(keys_of(data), (std::vector<std::string>{"mime_type", "data"}));
    EXPECT_EQ(data["mime_type"], "image/jpeg");
    const std::string b64 = data["data"].get<std::string>();
    EXPECT_EQ(b64.find('\n'), std::string::npos);
    const QByteArray jpeg = QByteArray::fromBase64(QByteArray::fromStdString(b64));
    EXPECT_EQ(jpeg.toBase64().toStdString(), b64) << "standard Base64";
    EXPECT_EQ(jpeg_size(jpeg), QSize(1280, 720));
    EXPECT_EQ(zuvo::json_dumps(body["generationConfig"]), R"({"temperature": 0.2, "maxOutputTokens": 160})");

    // The instruction, byte for byte: four lines, em dashes, plain quotes, no final line feed.
    const QStringList lines = sentrel::PROMPT.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Tum ZUVO ho — user ki screen dekhkar madad karne wali assistant. Screenshot dekho.");
    EXPECT_EQ(lines[2], "Agar sab theek hai, ya kuch clear nahi dikh raha, ya sirf normal kaam ho raha hai — sirf ek shabd likho: OK");
    EXPECT_EQ(lines[3], "Kabhi andaza mat lagao, sirf wahi jo screen par saaf dikh raha ho. Password, OTP, card number ya "
                        "private baat kabhi repeat mat karo. Jawab 40 shabdon se chhota rakho.");
    EXPECT_TRUE(lines[1].startsWith("Agar screen par koi CLEAR galti ya problem dikh rahi hai — jaise error/exception message"));
    EXPECT_TRUE(lines[1].endsWith("kya galat hai aur kaise theek karein. 'Sir,' se shuru karo."));
    EXPECT_EQ(sentrel::PROMPT.count(QChar(0x2014)), 4);
    EXPECT_EQ(zuvo::u8(sentrel::PROMPT).size(), 786u);

    // An empty key lets the client find its own.
    key.clear();
    qputenv("GEMINI_API_KEY", "zk-env-key-8642");
    says("OK");
    show(grey(10));
    g->_tick();
    qunsetenv("GEMINI_API_KEY");
    ASSERT_EQ(model->requests().size(), 1u);
    EXPECT_NE(model->requests()[0].target.find("key=zk-env-key-8642"), std::string::npos);
}

TEST_F(GuardianTest, AllClearAndShortAnswers) {
    const std::vector<std::pair<std::string, std::optional<QString>>> cases = {
        {"OK", std::nullopt},
        {"ok.", std::nullopt},
        {"Okay sir, sab theek hai", std::nullopt},
        {"OK — koi problem nahi", std::nullopt},
        {"Sir, ok", std::nullopt},
        {"Error!", std::nullopt},
        {"   ", std::nullopt},
        {"Error!!!", QString("Error!!!")},
        {"  \n Sir, typo hai.\n  ", QString("Sir, typo hai.")},
        {"Sir,\nbuild fail hua hai.", QString("Sir,\nbuild fail hua hai.")},
    };
    for (const auto& [said, expect] : cases) {
        says(said);
        EXPECT_EQ(g->analyze_jpeg("\xff\xd8 jpeg"), expect) << said;
    }
    model->clear();
    model->queue("/v1beta/models/", zuvo::test::FakeReply{200, R"({"candidates": []})"});
    EXPECT_EQ(g->analyze_jpeg("x"), std::nullopt) << "no text parts: no alert";
}

TEST(SentrelKeys, AlertKeys) {
    EXPECT_EQ(sentrel::alert_key("Sir, typo hai."), "sir typo hai");
    const QString pip = sentrel::alert_key("Sir, terminal mein 'pip instal' likha hai — 'pip install' likhiye.");
    EXPECT_EQ(pip, "sir terminal mein pip instal likha hai  pip install likhiye");
    EXPECT_EQ(pip.size(), 59);
    EXPECT_EQ(pip.left(35), "sir terminal mein pip instal likha ");
    EXPECT_EQ(sentrel::alert_key("सर, यहाँ गलती है"), "   ") << "blanks beside removed letters stay";
    EXPECT_EQ(sentrel::alert_key("सरयहाँगलतीहै"), "");
    EXPECT_EQ(sentrel::alert_key("Ça fait 3 Erreurs"), "a fait 3 erreurs");
    EXPECT_EQ(sentrel::alert_key(QString(100, 'A')), QString(70, 'a'));
}

TEST_F(GuardianTest, DuplicatesAreDroppedWithoutACoolDown) {
    int shade = 0;
    // One tick on a fresh screen, past any cool-down; returns the alerts it emitted.
    auto tick_with = [&](const std::string& said) {
        clock.now = clock.now + 500;
        shade = (shade + 40) % 240;
        show(grey(shade));
        says(said);
        take_words();
        g->_tick();
        return take_alerts();
    };
    EXPECT_EQ(tick_with("Sir, typo hai."), QStringList({"Sir, typo hai."}));
    const double first = g->_last_alert();
    EXPECT_TRUE(tick_with("Sir, typo hai!").isEmpty()) << "equal keys";
    EXPECT_TRUE(tick_with("Dekhiye: sir typo hai terminal mein abhi").isEmpty()) << "longer than 20 and holds the short key";
    EXPECT_DOUBLE_EQ(g->_last_alert(), first) << "a duplicate starts no cool-down";
    EXPECT_EQ(g->alerts(), 1);

    // A key of exactly 20 characters repeats only an equal key; 21 characters take the prefix test.
    EXPECT_EQ(tick_with("Sir typo hai abcdefg").size(), 1);
    EXPECT_TRUE(tick_with("Sir typo hai abcdefg.").isEmpty());
    EXPECT_TRUE(tick_with("Sir typo hai abcdefgh").isEmpty());
    // Non-Latin alerts share the empty key; that key does not swallow every later long alert.
    EXPECT_EQ(tick_with("सरयहाँगलतीहै").size(), 1);
    EXPECT_TRUE(tick_with("सरवहाँभीगलतीहै").isEmpty());
    EXPECT_EQ(tick_with("Sir, build fail hua hai, test dekhiye").size(), 1);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tick_with("Alert number " + std::string(1, char('a' + i)) + " sir, different").size(), 1);
    const QStringList recent = g->_recent();
    ASSERT_EQ(recent.size(), 8);
    EXPECT_EQ(recent.first(), "alert number a sir different");
    EXPECT_EQ(tick_with("Sir, typo hai.").size(), 1) << "the oldest keys have dropped out";
}

TEST_F(GuardianTest, StartStopAndOneLoopAtATime) {
    Guardian never;
    QStringList off;
    QObject::connect(&never, &Guardian::sig_state, &never, [&](const QString& w) { off << w; }, Qt::DirectConnection);
    never.stop();
    EXPECT_EQ(off, QStringList({"off"})) << "stop on a guardian that never ran";

    sentrel::timing().wait_scale = 0.002;  // 15 s -> 30 ms
    busy = true;                            // every tick: paused, nothing grabbed
    std::mutex m;
    std::condition_variable cv;
    bool hold = true, held = false;
    std::vector<std::thread::id> callers;
    auto gate_busy = [&] {
        std::unique_lock<std::mutex> lock(m);
        callers.push_back(std::this_thread::get_id());
        if (callers.size() == 1) {
            held = true;
            cv.notify_all();
            cv.wait(lock, [&] { return !hold; });
        }
        return true;
    };
    sentrel::Sources src;
    src.title = [] { return QString(); };
    src.grab = [] { return grey(1); };
    Guardian two(gate_busy, {}, src);
    QStringList said;
    std::mutex said_mutex;
    QObject::connect(&two, &Guardian::sig_state, &two, [&](const QString& w) {
        std::lock_guard<std::mutex> lock(said_mutex);
        said << w;
    }, Qt::DirectConnection);
    two.start();
    two.start();
    EXPECT_TRUE(two.is_running());
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return held; }));
    }
    // The first loop is inside a tick; stop and start again before it looks at its flag.
    two.stop();
    two.start();
    {
        std::lock_guard<std::mutex> lock(m);
        hold = false;
    }
    cv.notify_all();
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        std::lock_guard<std::mutex> lock(m);
        return callers.size() >= 6;
    }, 10000));
    two.stop();
    std::map<std::thread::id, int> per_thread;
    {
        std::lock_guard<std::mutex> lock(m);
        for (auto id : callers) ++per_thread[id];
        EXPECT_EQ(per_thread.size(), 2u) << "the first loop, then the second one";
        EXPECT_EQ(per_thread[callers[0]], 1) << "the older loop ended at its next wake, without a tick";
    }
    std::lock_guard<std::mutex> lock(said_mutex);
    EXPECT_EQ(said.mid(0, 1), QStringList({"watching"}));
    EXPECT_EQ(said.count("watching"), 2) << "two starts that took, one ignored";
    EXPECT_EQ(said.count("off"), 2);
    EXPECT_FALSE(two.is_running());
}

TEST_F(GuardianTest, DestroyedMidTickWaitsForNothingAndEmitsNothing) {
    sentrel::timing().wait_scale = 0.002;
    // The model answers when the test lets it (or after five seconds, should the guardian wait).
    auto reply = std::make_shared<QSemaphore>();
    model->handle("/v1beta/models/", [reply](const zuvo::test::RecordedRequest&) {
        reply->tryAcquire(1, 5000);
        return zuvo::test::FakeReply{200, answer("Sir, ye raha ek lamba alert text.")};
    });
    g->start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return model_calls() == 1; }, 10000));
    std::weak_ptr<void> state = g->_loop_state();
    g->stop();
    g.reset();
    EXPECT_FALSE(state.expired()) << "the destructor does not wait for the model";
    reply->release();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return state.expired(); }, 15000)) << "the loop ends after its tick";
    EXPECT_EQ(model_calls(), 1u);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();

    // Destroyed while running (no stop first): the loop ends at its wake, without a tick.
    busy_calls = 0;
    g = make();
    busy = true;
    g->start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return busy_calls >= 2; }, 10000));
    state = g->_loop_state();
    g.reset();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return state.expired(); }, 10000));
    const int calls = busy_calls;
    zuvo::test::wait_until([] { return false; }, 150);
    EXPECT_EQ(busy_calls.load(), calls);
}

TEST(SentrelPlugin, LoadsByNameWithItsInterface) {
    QPluginLoader loader(QStringLiteral(ZUVO_MODULES_DIR "/sentrel"));
    EXPECT_EQ(loader.metaData().value("IID").toString(), "zuvo.sentrel.Module/1");
    QObject* root = loader.instance();
    ASSERT_TRUE(root) << loader.errorString().toStdString();
    auto* mod = qobject_cast<sentrel::Module*>(root);
    ASSERT_TRUE(mod);
    mod->start();
    std::unique_ptr<sentrel::ScreenGuardian> guard = mod->make_guardian([] { return true; }, [] { return QString(); });
    ASSERT_TRUE(guard && guard->object());
    const QMetaObject* meta = guard->object()->metaObject();
    EXPECT_GE(meta->indexOfSignal("sig_alert(QString)"), 0);
    EXPECT_GE(meta->indexOfSignal("sig_state(QString)"), 0);
    EXPECT_FALSE(guard->is_running());
}

}  // namespace
}  // namespace sentrel_test
