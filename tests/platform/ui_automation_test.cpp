// UI automation: unavailable off Windows with an honest reason; the fake's controls and how
// keystrokes, pastes and messages reach its editors.
#include <gtest/gtest.h>

#include "zuvo/synthetic_input.h"
#include "zuvo/screen_grab.h"
#include "zuvo/ui_automation.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_screen_grab.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/fake_ui_automation.h"
#include "zuvo_test/fake_window_system.h"

namespace {

using namespace zuvo::platform;
using Control = FakeUiAutomation::Control;
using Takes = FakeUiAutomation::Takes;

TEST(UiAutomation, OffWindowsEveryCallSaysItIsNotThere) {
    UiAutomation& ua = ui_automation();
    EXPECT_FALSE(ua.available());
    EXPECT_FALSE(ua.init_thread());
    try {
        ua.window_element(1);
        FAIL() << "no error";
    } catch (const UiAutomationError& e) {
        EXPECT_STREQ(e.what(), "UI Automation is system par nahi hai");
    }
    EXPECT_THROW(ua.send_message(1, 0x102, 'a', 0), UiAutomationError);
    EXPECT_THROW(ua.set_value(1, "x"), UiAutomationError);
}

TEST(UiAutomation, FakeEditorsTakeMessagesKeysAndPastesAsScripted) {
    FakeWindowSystem windows;
    FakeSyntheticInput input;
    input.windows = &windows;
    FakeUiAutomation ua;
    ua.attach(input);
    ua.clipboard_text = [] { return QStringLiteral("pasted"); };
    const WindowId w = windows.add("Doc");
    windows.activate(w);
    Control c;
    c.window = w;
    c.native = 0x50;
    c.focused = true;
    const ElementId echo = ua.add(c);
    c.focused = false;
    c.native = 0x51;
    c.chars = Takes::Lower;
    const ElementId lower = ua.add(c);
    EXPECT_EQ(ua.descendants(w, "Document"), std::vector<ElementId>({echo, lower}));
    EXPECT_TRUE(ua.descendants(w, "Edit").empty());

    for (const QChar u : QString::fromUtf8("Hi😀")) ua.send_message(0x51, 0x102, u.unicode(), 0);
    ua.send_message(0x51, 0x102, 13, 0);
    EXPECT_EQ(ua.text(lower), QString::fromUtf8("hi😀\r\n"));

    input.type_text("ab\nc");
    input.press("tab");
    input.hotkey("ctrl+v");
    EXPECT_EQ(ua.text(echo), "ab\r\nc\tpasted");
    ua.set_focus(lower);  // keystrokes follow the keyboard focus
    input.type_text("Z");
    EXPECT_EQ(ua.text(lower), QString::fromUtf8("hi😀\r\nZ"));  // only its messages are lower-cased
    EXPECT_EQ(ua.text(echo), "ab\r\nc\tpasted");

    ua.control(echo)->values = Takes::DropFirst;
    ua.set_value(echo, "whole");
    EXPECT_EQ(ua.text(echo), "hole");
    ua.control(echo)->value_settable = false;
    EXPECT_THROW(ua.set_value(echo, "x"), UiAutomationError);
    ua.control(echo)->values = Takes::Echo;
    ua.set_edit_text(echo, "y");
    EXPECT_EQ(*ua.window_text(echo), "y");

    // Ctrl+N in a window marked for it opens a new, empty, focused document.
    ua.new_document_on_ctrl_n.insert(w);
    input.hotkey("ctrl+n");
    const auto docs = ua.descendants(w, "Document");
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_TRUE(ua.has_keyboard_focus(docs[2]));
    EXPECT_FALSE(ua.has_keyboard_focus(lower));
    EXPECT_EQ(ua.text(docs[2]), "");
}


TEST(UiAutomationFake, ClicksAndDropDowns) {
    FakeUiAutomation ua;
    const WindowId w = 0x300;
    FakeUiAutomation::Control c;
    c.window = w;
    c.type = "ComboBox";
    c.items = QStringList{"C:", "D:"};
    const ElementId box = ua.add(c);
    c.type = "Button";
    c.items = QStringList();
    const ElementId button = ua.add(c);
    EXPECT_EQ(ua.descendants(w, QString()), std::vector<ElementId>({box, button}));  // every type
    ua.expand(box);
    EXPECT_TRUE(ua.control(box)->expanded);
    EXPECT_EQ(ua.items(box), QStringList({"C:", "D:"}));
    ua.select_item(box, 1);
    EXPECT_THROW(ua.select_item(box, 2), UiAutomationError);
    ua.collapse(box);
    ua.click(button);
    ua.set_focus(w);  // a window's own view takes the focus
    EXPECT_EQ(ua.control(box)->selected, 1);
    EXPECT_EQ(ua.control(button)->clicks, 1);
    QStringList acts;
    for (const auto& a : ua.acts()) acts << a.op + (a.index >= 0 ? QString::number(a.index) : QString());
    EXPECT_EQ(acts, QStringList({"expand", "select_item1", "collapse", "click"}));
    NoUiAutomation none;
    EXPECT_THROW(none.click(button), UiAutomationError);
    EXPECT_THROW(none.items(box), UiAutomationError);
}

TEST(ScreenGrab, QtNeedsAGuiApplicationAndTheFakeRecords) {
    QtScreenGrab qt;  // the test program runs a core application only
    EXPECT_FALSE(qt.available());
    EXPECT_THROW(qt.grab(QRect(0, 0, 10, 10)), ScreenGrabError);
    FakeScreenGrab fake;
    fake.image = QImage(4, 3, QImage::Format_ARGB32);
    fake.image.fill(Qt::red);
    const QImage got = fake.grab(QRect(1, 2, 4, 3));
    EXPECT_EQ(got.format(), QImage::Format_RGB888);
    EXPECT_EQ(got.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(fake.regions(), std::vector<QRect>{QRect(1, 2, 4, 3)});
    fake.is_available = false;
    EXPECT_THROW(fake.grab(QRect()), ScreenGrabError);
}

}  // namespace
