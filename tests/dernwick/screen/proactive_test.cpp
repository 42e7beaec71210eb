// Proactive mode on a virtual clock: the watcher's cycles, the cooldown and the rules.
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "dernwick/surface.h"
#include "screen_fixture.h"
#include "zuvo_test/wait.h"

namespace {

using namespace dernwick;

// sleep() runs the test's hook (which may move the time on) and then adds the pause.
class StepClock : public zuvo::Clock {
public:
    double wall() const override { return now.load(); }
    void sleep(double seconds) override {
        const int cycle = cycles++;
        if (hook) hook(cycle);
        now = now.load() + seconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<double> now{1000.0};
    std::atomic<int> cycles{0};
    std::function<void(int)> hook;
};

class Proactive : public dernwick_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        zuvo::set_clock(&clock);
        _proactive_reset_state();
        init_advanced(QString(), [this](const QString& t) {
            std::lock_guard<std::mutex> lock(m);
            got.emplace_back(clock.now.load(), t);
            if (throw_next) {
                throw_next = false;
                throw std::runtime_error("callback failed");
            }
        });
        windows_.active_id = windows_.add(QStringLiteral("main.py - VS Code"));
    }
    void TearDown() override {
        proactive_off();
        EXPECT_TRUE(zuvo::test::wait_until([] { return _proactive_watchers() == 0; }));
        init_advanced(QString(), [](const QString&) {});
        zuvo::set_clock(nullptr);
        ScreenTest::TearDown();
    }
    void title(const QString& t) {
        std::lock_guard<std::recursive_mutex> lock(windows_.lock());
        windows_.windows.front().title = t;
    }
    void change_screen(int k) {
        std::lock_guard<std::mutex> lock(screen_.mutex);
        screen_.image.setPixelColor(k % 320, 0, QColor(k % 256, 7, 9));
    }
    void run_until_off() {
        ASSERT_EQ(proactive_on(), QStringLiteral("✅ Proactive Mode ON! KESMAR screen dekhti rahegi aur suggest karegi."));
        ASSERT_TRUE(zuvo::test::wait_until([] { return _proactive_watchers() == 0; }, 10000));
    }
    std::vector<std::pair<double, QString>> deliveries() {
        std::lock_guard<std::mutex> lock(m);
        return got;
    }

    StepClock clock;
    std::mutex m;
    std::vector<std::pair<double, QString>> got;
    bool throw_next = false;
    const QString code = QStringLiteral("💻 Code likh rahe ho? 'Debug karo' ya 'optimize karo' bol do!");
    const QString mail = QStringLiteral("📧 Email khuli hai — 'reply draft karo' ya 'summarize karo' bol do!");
};

TEST_F(Proactive, RulesInOrderOnTheTitle) {
    struct Case { const char* title; const char* want; };
    const Case cases[] = {
        {"Traceback in ERROR log - Notepad", "🔴 Error dikh raha hai! 'Is error ko debug karo' bol do — main fix kar dungi!"},
        {"Platform docs", "📝 Form dikh raha hai — 'form fill karo' bolo, main help kar sakti hoon!"},
        {"main.py - VSCode", "💻 Code likh rahe ho? 'Debug karo' ya 'optimize karo' bol do!"},
        {"Gmail - Google Chrome", "🔍 Search kar rahe ho? Batao — main directly answer de sakti hoon!"},
        {"research notes", "🔍 Search kar rahe ho? Batao — main directly answer de sakti hoon!"},
        {"Cats - YouTube", "🎬 Video dekh rahe ho? 'Summarize karo' ya 'notes banao' bol do!"},
        {"Hotmail inbox", "📧 Email khuli hai — 'reply draft karo' ya 'summarize karo' bol do!"},
        {"Budget.xlsx - Excel", "📊 Data kaam chal raha hai? 'Chart banao' ya 'analyze karo' bol do!"},
        {"report.PDF", "📄 PDF khuli hai — 'PDF summarize karo' bol do!"},
        {"WhatsApp", "💬 WhatsApp khula hai — 'reply draft karo' bol do, main likh dungi!"},
        {"Task Manager", "⚙️ Task Manager khula — 'heavy processes band karo' bol do!"},
        {"Calculator", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_suggest_from_context(QString::fromUtf8(c.title)), QString::fromUtf8(c.want)) << c.title;
    EXPECT_EQ(proactive_check(), QStringLiteral("💡 ") + code);
    title(QStringLiteral("  "));
    EXPECT_EQ(proactive_check(), QStringLiteral("🖥️ Active: ''\n   Koi specific suggestion nahi abhi."));
    EXPECT_TRUE(deliveries().empty()) << "the check never calls the callback";
}

TEST_F(Proactive, OnOnAgainAndOffTexts) {
    clock.hook = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    EXPECT_EQ(proactive_off(), QStringLiteral("✅ Proactive Mode OFF"));
    EXPECT_EQ(call_tool(QStringLiteral("proactive_on"), zuvo::Json::object()),
              QStringLiteral("✅ Proactive Mode ON! KESMAR screen dekhti rahegi aur suggest karegi."));
    EXPECT_EQ(proactive_on(), QStringLiteral("ℹ️ Already ON"));
    EXPECT_EQ(_proactive_watchers(), 1);
    EXPECT_EQ(proactive_off(), QStringLiteral("✅ Proactive Mode OFF"));
    EXPECT_TRUE(zuvo::test::wait_until([] { return _proactive_watchers() == 0; }));
}

TEST_F(Proactive, CooldownAndUnchangedScreens) {
    clock.hook = [this](int cycle) {
        switch (cycle) {
        case 0: change_screen(1); clock.now = 1045.0 - 8; break;   // 45 s later: not enough
        case 1: change_screen(2); clock.now = 1045.5 - 8; break;   // past the cooldown
        case 2: clock.now = 1200.0 - 8; break;                     // unchanged screen
        case 3: change_screen(3); title(QStringLiteral("Calculator")); clock.now = 1300.0 - 8; break;
        case 4: title(QStringLiteral("Inbox - Thunderbird")); clock.now = 1400.0 - 8; break;  // same screen
        case 5: change_screen(4); clock.now = 1500.0 - 8; break;
        default: proactive_off();
        }
    };
    run_until_off();
    const auto d = deliveries();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], std::make_pair(1000.0, code)) << "the first cycle delivers at once";
    EXPECT_EQ(d[1], std::make_pair(1045.5, code));
    EXPECT_EQ(d[2], std::make_pair(1500.0, mail));
}

TEST_F(Proactive, AFailingCallbackDoesNotAdvanceTheCooldown) {
    set_flags(false, false);  // no screen sample: the time stands in, new every cycle
    throw_next = true;
    clock.hook = [this](int cycle) {
        if (cycle == 0) clock.now = 1010.0 - 8;
        if (cycle == 1) clock.now = 1020.0 - 8;
        if (cycle >= 2) proactive_off();
    };
    run_until_off();
    const auto d = deliveries();
    ASSERT_EQ(d.size(), 2u) << "delivered again 10 s later: the failed one did not count";
    EXPECT_EQ(d[1].first, 1010.0);
}

TEST_F(Proactive, OffThenOnWithinOneCycleLeavesOneWatcher) {
    std::atomic<bool> blocked{false}, release{false};
    clock.hook = [&](int cycle) {
        if (cycle == 0) {
            blocked = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    proactive_on();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return blocked.load(); }));
    proactive_off();
    proactive_on();
    EXPECT_EQ(_proactive_watchers(), 2);
    release = true;
    EXPECT_TRUE(zuvo::test::wait_until([] { return _proactive_watchers() == 1; })) << "the stale watcher ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(_proactive_watchers(), 1);
}

}  // namespace
