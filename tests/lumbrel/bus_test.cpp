#include <QMetaMethod>
#include <QThread>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "fixture.h"
#include "lumbrel/bus.h"

using namespace lumbrel;
using lumbrel_test::Json;

// Pages get the bus and can only read its state.
static_assert(std::is_same_v<decltype(std::declval<Bus&>().state()), const Json&>);
static_assert(!std::is_copy_constructible_v<StateWriter>);

namespace {

struct SignalCase {
    const char* signature;
    std::function<void(Bus&)> emit_it;
    QVariantList args;
};

const std::vector<SignalCase>& signal_cases() {
    static const std::vector<SignalCase> cases = {
        {"prompt(QString)", [](Bus& b) { emit b.prompt("Is folder ka summary do"); }, {QString("Is folder ka summary do")}},
        {"goto_(QString)", [](Bus& b) { emit b.goto_("voice"); }, {QString("voice")}},
        {"listen_mode(QString)", [](Bus& b) { emit b.listen_mode("wake"); }, {QString("wake")}},
        {"voice_toggle()", [](Bus& b) { emit b.voice_toggle(); }, {}},
        {"model_pick(QString)", [](Bus& b) { emit b.model_pick("native"); }, {QString("native")}},
        {"mic_select()", [](Bus& b) { emit b.mic_select(); }, {}},
        {"api_change()", [](Bus& b) { emit b.api_change(); }, {}},
        {"persona_toggle()", [](Bus& b) { emit b.persona_toggle(); }, {}},
        {"camera_toggle()", [](Bus& b) { emit b.camera_toggle(); }, {}},
        {"screenshare_toggle()", [](Bus& b) { emit b.screenshare_toggle(); }, {}},
        {"coder()", [](Bus& b) { emit b.coder(); }, {}},
        {"hexaloom()", [](Bus& b) { emit b.hexaloom(); }, {}},
        {"fullscreen()", [](Bus& b) { emit b.fullscreen(); }, {}},
        {"always_on_top(bool)", [](Bus& b) { emit b.always_on_top(true); }, {true}},
        {"toast(QString)", [](Bus& b) { emit b.toast("✓ Screenshot saved 📸"); }, {QString("✓ Screenshot saved 📸")}},
        {"sens_changed(int,double)", [](Bus& b) { emit b.sens_changed(40, 3.7); }, {40, 3.7}},
        {"state_changed()", [](Bus& b) { emit b.state_changed(); }, {}},
        {"deploy_site(QString)", [](Bus& b) { emit b.deploy_site("/home/u/ZUVO_Websites/cafe"); },
         {QString("/home/u/ZUVO_Websites/cafe")}},
        {"edge_glow(bool)", [](Bus& b) { emit b.edge_glow(false); }, {false}},
        {"orb_on_minimize(bool)", [](Bus& b) { emit b.orb_on_minimize(true); }, {true}},
        {"orb_float_size(int)", [](Bus& b) { emit b.orb_float_size(120); }, {120}},
        {"orb_ui_scale(int)", [](Bus& b) { emit b.orb_ui_scale(85); }, {85}},
        {"autostart(bool)", [](Bus& b) { emit b.autostart(false); }, {false}},
        {"guardian(bool)", [](Bus& b) { emit b.guardian(true); }, {true}},
        {"guardian_interval(int)", [](Bus& b) { emit b.guardian_interval(90); }, {90}},
        {"orb_preview()", [](Bus& b) { emit b.orb_preview(); }, {}},
    };
    return cases;
}

}  // namespace

TEST(Bus, DeclaresTheTwentySixSignalsInOrder) {
    Bus bus;
    const QMetaObject* mo = bus.metaObject();
    QStringList declared;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        if (mo->method(i).methodType() == QMetaMethod::Signal) declared << mo->method(i).methodSignature();
    QStringList expected;
    for (const SignalCase& c : signal_cases()) expected << c.signature;
    EXPECT_EQ(declared.size(), 26);
    EXPECT_EQ(declared, expected);
}

TEST(Bus, EverySignalCarriesItsArgumentsWithTheirTypes) {
    for (const SignalCase& c : signal_cases()) {
        SCOPED_TRACE(c.signature);
        Bus bus;
        const QMetaMethod m = bus.metaObject()->method(bus.metaObject()->indexOfSignal(c.signature));
        ASSERT_TRUE(m.isValid());
        // A receiver on the GUI thread has run by the time the emission returns.
        QSignalSpy spy(&bus, m);
        c.emit_it(bus);
        ASSERT_EQ(spy.count(), 1);
        const QVariantList got = spy.takeFirst();
        ASSERT_EQ(got.size(), c.args.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].userType(), c.args[i].userType()) << "argument " << i;
            EXPECT_EQ(got[i], c.args[i]) << "argument " << i;
        }
    }
}

TEST(Bus, StartsWithTheElevenKeysInOrder) {
    Bus bus;
    EXPECT_EQ(zuvo::json_dumps(bus.state()),
              R"({"mic_on": true, "listen_mode": "continuous", "voice": "female", "model_key": "3.1", "models": [], )"
              R"("persona": "ZUVO", "cam_on": false, "screen_on": false, "session": {}, "rms": 35, "gain": 2.5})");
    EXPECT_TRUE(bus.state()["rms"].is_number_integer());
    EXPECT_TRUE(bus.state()["gain"].is_number_float());
    EXPECT_EQ(bus.parent(), nullptr);
}

TEST(Bus, OnlyTheOneWriterChangesTheStateAndAnnouncesIt) {
    Bus bus;
    QSignalSpy changed(&bus, &Bus::state_changed);
    auto writer = std::make_unique<StateWriter>(bus);
    EXPECT_THROW(StateWriter second(bus), std::logic_error);

    writer->state()["listen_mode"] = "wake";
    writer->state()["guardian"] = true;
    EXPECT_EQ(bus.state()["listen_mode"], "wake");
    EXPECT_EQ(changed.count(), 0);
    writer->publish();
    EXPECT_EQ(changed.count(), 1);

    // Never from a pool thread.
    bool refused = false;
    QThread* t = QThread::create([&] {
        try {
            writer->state()["mic_on"] = false;
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    t->start();
    t->wait();
    delete t;
    EXPECT_TRUE(refused);
    EXPECT_EQ(bus.state()["mic_on"], true);

    // A writer let go frees the bus for the next one.
    writer.reset();
    StateWriter again(bus);
    EXPECT_EQ(bus.state()["guardian"], true);
    EXPECT_EQ(&again.bus(), &bus);
}
