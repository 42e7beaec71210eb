// Steam's profile chooser on synthetic screenshots, and the install dialog through UI
// Automation and through clicks and keys.
#include <QImage>

#include "fixture.h"
#include "zuvo_test/fake_ui_automation.h"

namespace ruxbane_test {
namespace {

using namespace ruxbane;
using Profile = RuxbaneTest;
// Drives C: 100 GB, D: and E: 200 GB, F: unreadable, Z: full, G: a missing folder.
class Dialog : public RuxbaneTest {
protected:
    void some_drives() {
        for (const char* l : {"C", "D", "E", "F", "Z"}) {
            const QString folder = home().path() + "/drive" + l;
            QDir().mkpath(folder);
            drive_letters.map(QChar(l[0]), folder);
            disks.free[folder] = QString(l) == "C" ? 100ull << 30 : QString(l) == "Z" ? 0 : 200ull << 30;
        }
        drive_letters.map('G', home().path() + "/nowhere");
        disks.unreadable << home().path() + "/driveF";
    }
};

QImage black(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::black);
    return img;
}
void paint(QImage& img, int x0, int y0, int w, int h, QColor c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) img.setPixelColor(x, y, c);
}

TEST_F(Profile, SmallWindowOrBrightTopCountsAsChooser) {
    struct Case { int w, h, bright; int level; bool chooser; };
    const Case cases[] = {
        {899, 699, 0, 0, true},    {900, 699, 0, 0, false},   {899, 700, 0, 0, false},
        {1000, 800, 100, 201, false}, {1000, 800, 101, 201, true}, {1000, 800, 101, 200, false},
    };
    for (const Case& c : cases) {
        windows.windows.clear();
        windows.add("Steam", QRect(0, 0, c.w, c.h));
        QImage img = black(c.w, c.h);
        for (int i = 0; i < c.bright; ++i) img.setPixelColor(i % c.w, i / c.w, QColor(c.level, c.level, c.level));
        grab.image = img;
        zuvo::test::LogCapture log;
        _handle_steam_profile_selection();
        EXPECT_EQ(log.contains("[VoruDivodar] 👤 Profil seçimi tespit edildi — ilk profile tıklanıyor"), c.chooser)
            << c.w << "x" << c.h << " " << c.bright << "@" << c.level;
        EXPECT_EQ(log.contains("[VoruDivodar] ℹ️ Profil dialogu yok — Steam zaten giriş yapmış"), !c.chooser);
    }
    // No Steam window: false without a further line.
    windows.windows.clear();
    zuvo::test::LogCapture log;
    EXPECT_FALSE(_handle_steam_profile_selection());
    EXPECT_EQ(log.lines(), QStringList{"[VoruDivodar] 🔍 Profil seçim dialogu kontrol ediliyor..."});
}

TEST_F(Profile, FirstAvatarClickedAtItsBand) {
    windows.add("Steam", QRect(100, 50, 1000, 800));
    QImage img = black(1000, 800);
    // Search area: rows 266..599, columns 200..799; the cap is 90 columns.
    paint(img, 300, 300, 10, 10, QColor(61, 20, 20));   // first avatar
    paint(img, 600, 400, 10, 2, QColor(30, 200, 90));   // second avatar: out of cx, in cy
    paint(img, 250, 280, 5, 5, QColor(60, 10, 10));     // not coloured: brightest 60
    paint(img, 260, 290, 5, 5, QColor(100, 70, 60));    // not coloured: spread 40
    paint(img, 0, 0, 50, 50, QColor(255, 0, 0));        // outside the area
    grab.image = img;
    EXPECT_TRUE(_click_first_profile_by_screenshot());
    EXPECT_TRUE(logs().contains("[VoruDivodar] 🎯 Profil avatarı (404, 370) — tıklanıyor"));
    EXPECT_EQ(input.log(), QStringList{"click 404,370"});
    EXPECT_EQ(clock.slept, std::vector<double>{1.5});
}

TEST_F(Profile, GuessWhenNoColourAndFailuresLogged) {
    windows.add("Steam", QRect(100, 50, 900, 600));
    QImage img = black(900, 600);
    paint(img, 0, 0, 900, 150, QColor(255, 0, 0));  // colour only in the top third
    grab.image = img;
    EXPECT_TRUE(_click_first_profile_by_screenshot());
    EXPECT_TRUE(logs().contains("[VoruDivodar] ⚠️ Avatar rengi bulunamadı — tahminle tıklanıyor"));
    EXPECT_EQ(input.log(), QStringList{"click 400,350"});  // 100 + 450 - 150, 50 + 300

    // No screen grab: the chooser is assumed, the click answers false with the missing facility.
    grab.is_available = false;
    zuvo::test::LogCapture log;
    EXPECT_FALSE(_handle_steam_profile_selection());
    EXPECT_TRUE(log.contains("[VoruDivodar] 👤 Profil seçimi tespit edildi — ilk profile tıklanıyor"));
    EXPECT_TRUE(log.contains("[VoruDivodar] ⚠️ Eksik kütüphane: no screen grab (scripted)"));
    // A grab that fails otherwise.
    grab.is_available = true;
    grab.fails = true;
    EXPECT_FALSE(_click_first_profile_by_screenshot());
    EXPECT_TRUE(log.contains("[VoruDivodar] ⚠️ Profil tespiti başarısız: scripted grab failure"));
    // The window gone before the click.
    grab.fails = false;
    windows.windows.clear();
    EXPECT_FALSE(_click_first_profile_by_screenshot());
    EXPECT_TRUE(log.contains("[VoruDivodar] ⚠️ Steam penceresi bulunamadı"));
}

TEST_F(Dialog, BestDrive) {
    EXPECT_FALSE(_find_best_drive());
    EXPECT_EQ(_handle_install_dialog("Game"), "Install dialog opened for 'Game'. Could not detect drives.");
    some_drives();
    const auto d = _find_best_drive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->letter, "D");
    EXPECT_EQ(d->path, "D:\\");
    EXPECT_DOUBLE_EQ(d->free_gb, 200.0);
}

TEST_F(Dialog, AutomationSelectsDriveAndInstallNeverUninstall) {
    some_drives();
    windows.add("Unrelated", QRect(0, 0, 800, 600));
    const auto tiny = windows.add("Steam", QRect(0, 0, 300, 600));     // too narrow
    const auto plain = windows.add("Steam", QRect(0, 0, 800, 600));    // no marker texts
    const auto dlg = windows.add("Install - Rust", QRect(0, 0, 800, 600));
    auto add = [&](P::WindowId w, const char* type, const char* text) {
        P::FakeUiAutomation::Control c;
        c.window = w;
        c.type = type;
        c.text = QString(text);
        return ua.add(c);
    };
    add(tiny, "Text", "C:");
    add(plain, "Text", "Nothing here");
    const auto local = add(dlg, "ListItem", "Local Disk (C:)");
    const auto games = add(dlg, "ListItem", "Games (D:)");
    const auto uninstall = add(dlg, "Button", "Uninstall");
    add(dlg, "Button", "Bookmark");
    const auto install = add(dlg, "Button", " INSTALL ");
    EXPECT_EQ(_handle_install_dialog("Rust"), "Selected D: and clicked Install for 'Rust'.");
    EXPECT_EQ(ua.control(local)->clicks, 0);
    EXPECT_EQ(ua.control(games)->clicks, 1);
    EXPECT_EQ(ua.control(uninstall)->clicks, 0);
    EXPECT_EQ(ua.control(install)->clicks, 1);
    EXPECT_TRUE(logs().contains("[VoruDivodar] 🏆 Hedef sürücü: D: (200.0 GB boş)"));
    EXPECT_TRUE(logs().contains("[VoruDivodar] ✅ Sürücü seçildi (ListItem): Games (D:)"));
    EXPECT_EQ(ua.ops().first(), "init_thread");
    EXPECT_EQ(ua.ops().last(), "end_thread");
}

TEST_F(Dialog, WhatTheAutomationCouldNotDoIsSaid) {
    some_drives();
    const auto dlg = windows.add("Install - Rust", QRect(0, 0, 800, 600));
    auto add = [&](const char* type, const char* text) {
        P::FakeUiAutomation::Control c;
        c.window = dlg;
        c.type = type;
        c.text = QString(text);
        return ua.add(c);
    };
    // A dialog with its drives but no button to press: the user is told to press it.
    add("ListItem", "Games (D:)");
    EXPECT_EQ(_handle_install_dialog("Rust"), "Please click Install manually in Steam for 'Rust'.");
    // A button but no drive list: Steam's own choice of drive stands.
    windows.windows.clear();
    const auto other = windows.add("Install - Dota", QRect(0, 0, 800, 600));
    P::FakeUiAutomation::Control button;
    button.window = other;
    button.type = "Button";
    button.text = QStringLiteral("Install");
    ua.add(button);
    EXPECT_EQ(_handle_install_dialog("Dota"), "Default drive used, but clicked Install for 'Dota'.");
}

TEST_F(Dialog, ButtonWordsAndDropDowns) {
    const auto w = windows.add("Install", QRect(0, 0, 800, 600));
    auto add = [&](const char* type, const char* text, QStringList items = {}) {
        P::FakeUiAutomation::Control c;
        c.window = w;
        c.type = type;
        c.text = QString(text);
        c.items = items;
        return ua.add(c);
    };
    add("Button", "Uninstall");
    add("Button", "Bookmark");
    EXPECT_FALSE(_click_button(w, INSTALL_KEYWORDS()));
    const auto ok = add("Button", "OK");
    EXPECT_TRUE(_click_button(w, INSTALL_KEYWORDS()));
    EXPECT_EQ(ua.control(ok)->clicks, 1);

    const auto first = add("ComboBox", "", {"C: 10 GB"});
    const auto second = add("ComboBox", "", {"C: 10 GB", "D: 200 GB"});
    EXPECT_TRUE(_select_drive_in_dialog(w, "d"));
    EXPECT_FALSE(ua.control(first)->expanded);
    EXPECT_EQ(ua.control(second)->selected, 1);
    // Any element: "E:" in a text below 80 characters.
    const auto label = add("Text", "Drive E: free");
    EXPECT_TRUE(_select_drive_in_dialog(w, "E"));
    EXPECT_EQ(ua.control(label)->clicks, 1);
    add("Text", QString("F:").leftJustified(80, 'x').toUtf8().constData());
    EXPECT_FALSE(_select_drive_in_dialog(w, "F"));
}

TEST_F(Dialog, FallbackClicksAtFixedFractions) {
    some_drives();
    ua.is_available = false;
    windows.add("Steam - Install", QRect(100, 50, 800, 600));
    EXPECT_EQ(_handle_install_dialog("Rust"), "Attempted drive D: selection and Install click for 'Rust'.");
    EXPECT_EQ(input.log(), QStringList({"click 380,320", "type D", "click 676,578"}));
    EXPECT_EQ(windows.ops(), QStringList{"activate"});

    // 700 wide: 700 × 0.35 lies just below 245.
    input.clear_calls();
    windows.windows.clear();
    windows.add("Install", QRect(0, 0, 700, 600));
    _handle_install_dialog_by_input("Rust", {"D", "D:\\", 1});
    EXPECT_EQ(input.log().first(), "click 244,270");

    // No window after 30 attempts; no input facility.
    windows.windows.clear();
    clock.slept.clear();
    EXPECT_EQ(_handle_install_dialog_by_input("Rust", {"D", "D:\\", 1}),
              "Please select 'D:' and click Install in Steam for 'Rust'.");
    EXPECT_EQ(clock.slept.size(), 30u);
    input.is_available = false;
    EXPECT_EQ(_handle_install_dialog_by_input("Rust", {"D", "D:\\", 1}),
              "Install dialog opened for 'Rust'. Please select 'D:' and click Install manually.");
}

TEST_F(Dialog, AutomationFailureFallsBackWithWarning) {
    some_drives();
    ua.failing.insert("window_element");
    windows.add("Steam", QRect(100, 50, 800, 600));
    EXPECT_EQ(_handle_install_dialog("Rust"), "Attempted drive D: selection and Install click for 'Rust'.");
    EXPECT_TRUE(logs().contains("[VoruDivodar] ⚠️ fake UI Automation başarısız: Dialog bulunamadı"));
}

}  // namespace
}  // namespace ruxbane_test
