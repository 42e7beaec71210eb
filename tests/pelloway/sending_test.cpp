// The sending tools against the fakes: every reply, the whole key and wait sequence of a send,
// the click point, and the sends that must press nothing.
#include <QDateTime>

#include "fixture.h"
#include "zuvo_test/log_capture.h"

namespace pelloway::test {
namespace {

using Sending = PellowayTest;

QStringList send_sequence(const QString& contact_clip, const QString& file_url, const QString& click = "click 1152,993") {
    return {"list", "restore WhatsApp", "wait 0.3", "activate WhatsApp", "maximize WhatsApp", "wait 1.0", "wait 0.8",
            "active", "key ctrl+f", "wait 1.2", "key ctrl+a", "wait 0.15", "key delete", "wait 0.2", "active",
            "layout WhatsApp 04090409", "wait 0.05", "clip text " + contact_clip, "key ctrl+v", "wait 2.8", "key down",
            "wait 0.5", "key enter", "wait 2.0", "wait 0.5", "wait 1.0", "clip files " + file_url, "wait 0.5", click,
            "wait 0.5", "key ctrl+v", "wait 2.5"};
}

QString url(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

TEST_F(Sending, AFileByPathGoesToTheContactsChat) {
    open_messenger();
    const QString path = file("Documents/report.pdf", 2048);
    const auto p = make();
    EXPECT_EQ(p->wa_send_file("Ravi", path, "ignored", "ignored", "ignored"),
              "✅ File bhej di!\n   📎 report.pdf (2 KB)\n   👤 To: Ravi");
    EXPECT_EQ(timeline.events(), send_sequence("Ravi", url(path)) + QStringList({"key enter", "wait 1.2"}));
}

TEST_F(Sending, ACaptionIsPastedIntoThePreviewBeforeEnter) {
    open_messenger();
    const QString path = file("Documents/photo.jpg", 3 * 1048576 + 104858);
    const auto p = make();
    EXPECT_EQ(p->wa_send_file(" Ravi ", path, "", "", "", "Yeh lo 📸"),
              "✅ File bhej di!\n   📎 photo.jpg (3.1 MB)\n   👤 To:  Ravi \n   💬 Caption: Yeh lo 📸");
    EXPECT_EQ(timeline.events(),
              send_sequence("Ravi", url(path)) + QStringList({"active", "layout WhatsApp 04090409", "wait 0.05",
                                                              "clip text Yeh lo 📸", "wait 0.3", "key ctrl+v",
                                                              "wait 0.5", "key enter", "wait 1.2"}));
}

TEST_F(Sending, TheClickPointIsAFractionOfTheScreen) {
    const QString path = file("Documents/a.pdf");
    const struct {
        QSize screen;
        const char* click;
    } cases[] = {{{1920, 1080}, "click 1152,993"}, {{1366, 768}, "click 819,706"}, {{1280, 800}, "click 768,736"},
                 {{1000, 1000}, "click 600,920"}};
    for (const auto& c : cases) {
        timeline.clear();
        {
            std::lock_guard<std::recursive_mutex> l(windows.lock());
            windows.windows.clear();
        }
        open_messenger();
        input.screen = c.screen;
        const auto p = make();
        EXPECT_TRUE(p->wa_send_file("Ravi", path).startsWith("✅"));
        EXPECT_TRUE(timeline.events().contains(c.click)) << c.click << "\n" << timeline.events().join(", ").toStdString();
    }
}

TEST_F(Sending, ABlankContactSkipsTheSearchAndSendsIntoTheOpenChat) {
    open_messenger();
    const QString path = file("Documents/a.pdf", 1536);
    const auto p = make();
    EXPECT_EQ(p->wa_send_file("  ", path), "✅ File bhej di!\n   📎 a.pdf (2 KB)\n   👤 To:   ");
    EXPECT_EQ(timeline.events(),
              QStringList({"list", "restore WhatsApp", "wait 0.3", "activate WhatsApp", "maximize WhatsApp", "wait 1.0",
                           "wait 0.8", "wait 1.0", "clip files " + url(path), "wait 0.5", "active", "click 1152,993",
                           "wait 0.5", "key ctrl+v", "wait 2.5", "key enter", "wait 1.2"}));
}

TEST_F(Sending, NoKeyIsPressedUnlessTheMessengerIsInFront) {
    const QString path = file("Documents/a.pdf");
    zuvo::test::LogCapture log;
    {
        // The window manager refuses to bring it forward: the other window keeps the focus.
        open_messenger();
        windows.activate_refused = true;
        const auto p = make();
        EXPECT_EQ(p->wa_send_file("Ravi", path), "❌ WhatsApp nahi khul saka");
        EXPECT_EQ(p->wa_send_file(" ", path), "❌ WhatsApp nahi khul saka");
    }
    {
        // The app starts but its window never shows.
        std::lock_guard<std::recursive_mutex> l(windows.lock());
        windows.windows.clear();
        windows.activate_refused = false;
    }
    const auto p = make();
    EXPECT_EQ(p->wa_send_file("Ravi", path), "❌ WhatsApp nahi khul saka");
    EXPECT_TRUE(log.contains("[WA] Window detect nahi hua, continue anyway..."));
    // Nothing handles the app's URI.
    url_opens = false;
    EXPECT_EQ(p->wa_send_file("Ravi", path), "❌ WhatsApp nahi khul saka");
    EXPECT_TRUE(input.calls().empty()) << input.log().join(", ").toStdString();
}

TEST_F(Sending, FailuresBeforeTheSendAreReplies) {
    open_messenger();
    const QString path = put(drives_dir.path() + "/report.pdf");  // outside HOME, which stays empty
    {
        const auto p = make();
        EXPECT_EQ(p->wa_send_file("Ravi", home().file("nope/x.pdf")), "❌ File nahi mili: " + home().file("nope/x.pdf"));
        EXPECT_EQ(p->wa_send_file("Ravi", "", "budget", "Downloads"), "❌ File nahi mili: 'budget' (folder: 'Downloads')");
        EXPECT_EQ(p->wa_send_file("Ravi", "", "budget"), "❌ File nahi mili: 'budget'");
        EXPECT_EQ(p->wa_send_file("Ravi", "", "", "Downloads", "excel"), "❌ File nahi mili (folder: 'Downloads')");
        EXPECT_EQ(p->wa_send_newest_file("Ravi"), "❌ Downloads mein koi  file nahi mili");
        EXPECT_EQ(p->find_and_send_file("Ravi", "x", "", "pdf", "", true), "❌  mein koi pdf file nahi mili");
        EXPECT_EQ(timeline.events(), QStringList()) << "nothing was driven";
    }
    {
        // The file does not reach the clipboard.
        zuvo::platform::set_os_name("Windows");
        runner.script(POWERSHELL, {}, zuvo::platform::program_failed(1));
        const auto p = make();
        EXPECT_EQ(p->wa_send_file("Ravi", path), "❌ File clipboard mein nahi aayi: report.pdf");
        EXPECT_FALSE(input.log().contains("click 1152,993"));
    }
    {
        // No keyboard-and-mouse facility: only a send says so, after the searches.
        zuvo::platform::set_os_name(QString());
        input.is_available = false;
        timeline.clear();
        file("Downloads/b1.pdf", 10, 20);
        file("Downloads/b2.pdf", 10, 10);
        const auto p = make();
        EXPECT_EQ(p->wa_send_file("Ravi", path), "❌ libxtst6 install nahi hai");
        EXPECT_EQ(p->wa_send_newest_file("Ravi"), "❌ libxtst6 install nahi hai");
        EXPECT_EQ(p->find_and_send_file("Ravi", "b2"), "❌ libxtst6 install nahi hai");
        EXPECT_TRUE(p->find_and_send_file("Ravi", "b", "Downloads").startsWith("📁 2 files mili:"));
        EXPECT_EQ(timeline.events(), QStringList());
    }
}

TEST_F(Sending, SeveralMatchesGiveAChoiceListOfEight) {
    QStringList paths;
    for (int i = 1; i <= 9; ++i) {
        paths << file(QStringLiteral("Documents/bill%1.pdf").arg(i), 10);
        QFile f(paths.last());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime(QDate(2025, 3, 10 - i), QTime(9, 0)), QFileDevice::FileModificationTime);
    }
    const auto p = make();
    QString send = "⚠️ 9 files mili:\n";
    QString find = "📁 9 files mili:\n";
    for (int i = 1; i <= 8; ++i) {
        send += QStringLiteral("\n  %1. bill%1.pdf\n     %2").arg(i).arg(paths[i - 1]);
        find += QStringLiteral("\n  %1. bill%1.pdf (0%2-03-2025)\n     %3").arg(i).arg(10 - i).arg(paths[i - 1]);
    }
    EXPECT_EQ(p->wa_send_file("Ravi", "", "bill"), send + "\n\n💡 Exact naam batao");
    EXPECT_EQ(p->find_and_send_file("Ravi", "bill"), find + "\n\n💡 Exact naam batao ya 'sabse naya wali bhejo' bolo");
    EXPECT_EQ(timeline.events(), QStringList());
}

TEST_F(Sending, FindAndSendSaysWhereItSearched) {
    drive('C');
    drive('D');
    const auto p = make();
    EXPECT_EQ(p->find_and_send_file("Ravi", "budget", "D drive", "excel"),
              "❌ File nahi mili: 'budget' (folder: 'D drive') (type: excel)\n   Searched: C:\\, D:\\\n"
              "💡 Sahi naam ya folder batao");
    EXPECT_EQ(p->find_and_send_file("Ravi"), "❌ File nahi mili\n   Searched: C:\\, D:\\\n💡 Sahi naam ya folder batao");
}

TEST_F(Sending, OneMatchOrTheNewestIsSent) {
    open_messenger();
    file("Downloads/old.pdf", 10, 500);
    const QString newest = file("Downloads/new.docx", 1024, 5);
    const QString only = file("Documents/budget.xlsx", 5 * 1024);
    const auto p = make();
    EXPECT_EQ(p->find_and_send_file("Ravi", "budget", "", "", "Dekh lo"),
              "✅ File bhej di!\n   📎 budget.xlsx (5 KB)\n   👤 To: Ravi\n   💬 Caption: Dekh lo");
    EXPECT_TRUE(timeline.events().contains("clip files " + url(only)));
    timeline.clear();
    EXPECT_EQ(p->wa_send_newest_file("Ravi"), "✅ File bhej di!\n   📎 new.docx (1 KB)\n   👤 To: Ravi");
    EXPECT_TRUE(timeline.events().contains("clip files " + url(newest)));
    timeline.clear();
    // newest hands over to the newest-file send, with the folder as given.
    EXPECT_EQ(p->find_and_send_file("Ravi", "old", "Downloads", "", "", true),
              "✅ File bhej di!\n   📎 new.docx (1 KB)\n   👤 To: Ravi");
}

TEST_F(Sending, SeveralPathsGoOneAfterAnotherWithTheCaptionOnTheFirst) {
    open_messenger();
    const QString a = file("Documents/a.pdf", 1024);
    const QString c = file("Documents/c.pdf", 1024);
    const QString missing = home().file("Documents/b.pdf");
    const auto p = make();
    EXPECT_EQ(p->wa_send_multiple_files("Ravi", {a, missing, c}, "Teeno"),
              "✅ File bhej di!\n   📎 a.pdf (1 KB)\n   👤 To: Ravi\n   💬 Caption: Teeno\n"
              "❌ File nahi mili: " + missing + "\n"
              "✅ File bhej di!\n   📎 c.pdf (1 KB)\n   👤 To: Ravi");
    EXPECT_EQ(timeline.events().count("wait 1.5"), 3);
    EXPECT_EQ(timeline.events().count("clip text Teeno"), 1);
    EXPECT_EQ(p->wa_send_multiple_files("Ravi", {}), "❌ Koi file path nahi diya");
}

TEST_F(Sending, AKeyTheFacilityRefusesIsAnErrorOfTheSend) {
    open_messenger();
    const QString path = file("Documents/a.pdf");
    input.failing.insert("chord");
    const auto p = make();
    EXPECT_THROW(p->wa_send_file("Ravi", path), std::runtime_error);
}

}  // namespace
}  // namespace pelloway::test
