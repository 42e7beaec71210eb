// Test main for the web-engine program: the engine draws as in the program (shared GL contexts,
// or without GL where OpenGL would be software) and, as root under Xvfb, has no sandbox, all set
// before the application object exists.
#include <QApplication>
#include <gtest/gtest.h>

#include "calvast/web_view.h"

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    ::testing::InitGoogleTest(&argc, argv);
    // On the X display when there is one, as the program draws (CTest asks for offscreen).
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    calvast::prepare_web_rendering();
    std::vector<char*> args(argv, argv + argc);
    static char no_sandbox[] = "--no-sandbox";
    args.push_back(no_sandbox);
    int n = int(args.size());
    QApplication app(n, args.data());
    return RUN_ALL_TESTS();
}
