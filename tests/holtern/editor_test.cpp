// Editor discovery, reading back, message typing and the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <thread>

#include "fixture.h"
#include "zuvo_test/fake_ui_automation.h"
#include "zuvo_test/wait.h"

namespace holtern_test {
namespace {

using namespace holtern;
using Control = P::FakeUiAutomation::Control;

class Editor : public HolternTest {
protected:
    ElementId add(const char* type, QRect rect, bool focused = false, bool enabled = true, bool offscreen = false) {
        Control c;
        c.window = 7;
        c.type = QLatin1String(type);
        c.rect = rect;
        c.focused = focused;
        c.enabled = enabled;
        c.offscreen = offscreen;
        return ua.add(c);
    }
};

TEST_F(Editor, TheFocusedEditorWinsThenTheLargerThenTheEarlier) {
    const ElementId big = add("Document", QRect(0, 0, 800, 600));
    const ElementId focused = add("Edit", QRect(0, 0, 300, 80), true);
    EXPECT_EQ(_find_editor(7), std::optional<ElementId>(focused));
    ua.control(focused)->focused = false;
    EXPECT_EQ(_find_editor(7), std::optional<ElementId>(big));
}

TEST_F(Editor, SizeStateAndTypeRules) {
    struct Case {
        const char* what;
        std::vector<std::tuple<const char*, QRect, bool, bool>> controls;  // type, rect, enabled, offscreen
        int want;  // index of the chosen control, -1 for none
    };
    const std::vector<Case> cases = {
        {"199 wide", {{"Edit", QRect(0, 0, 199, 600), true, false}}, -1},
        {"59 high", {{"Edit", QRect(0, 0, 800, 59), true, false}}, -1},
        {"exactly 200 by 60", {{"Edit", QRect(0, 0, 200, 60), true, false}}, 0},
        {"disabled", {{"Document", QRect(0, 0, 800, 600), false, false}}, -1},
        {"off-screen", {{"Document", QRect(0, 0, 800, 600), true, true}}, -1},
        {"Document before Edit of equal area",
         {{"Edit", QRect(0, 0, 400, 300), true, false}, {"Document", QRect(0, 0, 300, 400), true, false}}, 1},
        {"other control types are not editors", {{"Button", QRect(0, 0, 800, 600), true, false}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P::FakeUiAutomation fresh;
        P::set_ui_automation(&fresh);
        std::vector<ElementId> ids;
        for (const auto& [type, rect, enabled, offscreen] : c.controls) {
            Control k;
            k.window = 7;
            k.type = QLatin1String(type);
            k.rect = rect;
            k.enabled = enabled;
            k.offscreen = offscreen;
            ids.push_back(fresh.add(k));
        }
        const auto got = _find_editor(7);
        if (c.want < 0) EXPECT_FALSE(got.has_value());
        else EXPECT_EQ(got, std::optional<ElementId>(ids[size_t(c.want)]));
        P::set_ui_automation(&ua);
    }
    // A control that cannot be examined and a failing listing are passed over.
    const ElementId broken = add("Document", QRect(0, 0, 900, 900));
    ua.control(broken)->fails = true;
    const ElementId edit = add("Edit", QRect(0, 0, 300, 300));
    EXPECT_EQ(_find_editor(7), std::optional<ElementId>(edit));
    ua.failing.insert("descendants");
    EXPECT_FALSE(_find_editor(7).has_value());
    EXPECT_FALSE(_find_editor(std::nullopt).has_value());
}

TEST_F(Editor, ReadingBackJoinsLineEndsAndNeverFails) {
    Control c;
    c.text = QStringLiteral("one\r\ntwo\rthree");
    const ElementId id = ua.add(c);
    EXPECT_EQ(_text_of(id), "one\ntwo\rthree");
    ua.control(id)->text.reset();
    EXPECT_EQ(_text_of(id), "");
    EXPECT_EQ(_text_of(ElementId(999)), "");
}

TEST_F(Editor, MessageTypingSendsOneCharacterMessagePerUnit) {
    Control c;
    c.native = 0x55;
    c.text = QStringLiteral("old");
    const ElementId id = ua.add(c);
    auto log = [this] {
        QStringList out;
        for (const auto& m : ua.messages()) out << QStringLiteral("%1 %2 %3").arg(m.message).arg(m.wparam).arg(m.lparam);
        return out;
    };
    const QString setsel = QStringLiteral("177 %1 -1").arg(~quint64(0));
    const double t0 = clock().mono_now;
    type_wmchar(0x55, QString::fromUtf8("a\r\nb😀"), 22.0, true);
    EXPECT_EQ(ua.text(id), QString::fromUtf8("old\r\na\r\nb😀"));
    EXPECT_EQ(log(), QStringList({setsel, "258 13 0", "258 97 0", "258 13 0", "258 98 0", "258 55357 0", "258 56832 0"}));
    // Four characters, four pauses at the drawn delay (0.028, 0.188, 0.028, 0.028).
    EXPECT_NEAR(clock().mono_now - t0, 0.028 * 3 + 0.188, 1e-9);
    P::FakeUiAutomation again;
    P::set_ui_automation(&again);
    type_wmchar(0x55, QString(), 22.0, true);
    ASSERT_EQ(again.messages().size(), 2u);
    EXPECT_EQ(again.messages()[1].message, WM_CHAR);
    P::set_ui_automation(&ua);
}

TEST_F(Editor, ClipboardRoundTripFromAnyThread) {
    EXPECT_TRUE(_clipboard_set(QString::fromUtf8("नमस्ते 😀")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("नमस्ते 😀"));
    bool ok = false;
    std::thread t([&] { ok = _clipboard_set("from a worker"); });
    ASSERT_TRUE(zuvo::test::wait_until([&] { return QGuiApplication::clipboard()->text() == "from a worker"; }));
    t.join();
    EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace holtern_test
