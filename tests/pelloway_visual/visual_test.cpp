// A send on a private X server with the real X11 backends: the "WhatsApp" window comes to the
// front and receives the chat search keys, the contact's name pasted from the clipboard, the
// file's URI and the caption.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "zuvo/window_system.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

namespace {

using zuvo::test::PrivateX;
using zuvo::test::TestXWindow;

QStringList without_modifiers(const QStringList& keys) {
    QStringList out;
    for (const QString& k : keys)
        if (!k.contains("Control") && !k.contains("Shift") && !k.contains("Alt") && !k.contains("Super")) out << k;
    return out;
}

TEST(MessengerOnX, SendsAFileIntoTheMessengerWindow) {
    ZUVO_PRIVATE_X(x, PrivateX::Options{false, 1280, 800});
    zuvo::platform::X11WindowSystem windows(x.display());

    TestXWindow::Options wo;
    wo.title = "WhatsApp";
    wo.rect = QRect(40, 40, 500, 300);
    wo.read_pastes = true;
    TestXWindow wa(x.display(), wo);
    ASSERT_TRUE(wa.ok() && wa.wait_mapped());
    TestXWindow::Options oo;
    oo.title = "Notepad";
    oo.rect = QRect(0, 0, 1280, 800);
    TestXWindow other(x.display(), oo);
    ASSERT_TRUE(other.ok() && other.wait_mapped());
    ASSERT_TRUE(windows.activate(other.id()).ok);
    ASSERT_EQ(windows.list().front().title, "Notepad");

    QTemporaryDir home, modules;
    ASSERT_TRUE(QFile::link(PELLOWAY_PLUGIN_FILE, modules.filePath("pelloway.so")));
    const QString path = home.filePath("Documents/रिपोर्ट client's.pdf");
    QDir().mkpath(home.filePath("Documents"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
    f.close();

    QProcess sender;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.insert("PELLOWAY_TIME_SCALE", "0.5");
    env.remove("XAUTHORITY");
    // A session bus that is not there: with none set, libdbus forks to start one, and under the
    // sanitizers that child can hang in malloc before it runs anything.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
    // Under the sanitizers, Qt's unloaded platform plugins leave allocations nobody can name;
    // memory errors still end the sender.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    sender.setProcessEnvironment(env);
    sender.start(SENDER_BIN, {modules.path(), "wa_send_file",
                              R"({"contact": "Ravi कुमार", "filename": "रिपोर्ट", "caption": "Yeh lo"})"});
    ASSERT_TRUE(sender.waitForFinished(60000));
    const QString out = QString::fromUtf8(sender.readAllStandardOutput());
    const QString err = QString::fromUtf8(sender.readAllStandardError());
    // The loader's console lines come first.
    EXPECT_EQ(out.mid(out.indexOf("done:")),
              QString("done:✅ File bhej di!\n   📎 रिपोर्ट client's.pdf (3 KB)\n   👤 To: Ravi कुमार\n"
                      "   💬 Caption: Yeh lo\n"))
        << out.toStdString() << err.toStdString();
    EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(sender.exitCode(), 0) << err.toStdString();

    EXPECT_EQ(windows.list().front().title, "WhatsApp");
    const auto front = windows.active();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->id, wa.id());
    EXPECT_EQ(without_modifiers(wa.keys()),
              QStringList({"ctrl+f", "ctrl+a", "Delete", "ctrl+v", "Down", "Return", "ctrl+v", "ctrl+v", "Return"}));
    EXPECT_TRUE(other.keys().isEmpty()) << other.keys().join(' ').toStdString();
    EXPECT_EQ(wa.pastes(), QStringList({"text:Ravi कुमार", "uri-list:" + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + "\r\n",
                                        "text:Yeh lo"}));
    // The click into the message box: 60 % across and 92 % down the maximised window.
    EXPECT_EQ(wa.buttons(), QStringList({"1@768,736"}));
}

}  // namespace
