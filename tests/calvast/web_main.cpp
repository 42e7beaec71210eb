// Test main for the web-engine program: the engine wants shared GL contexts and, as root
// under Xvfb, no sandbox, all before the application object exists.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::vector<char*> args(argv, argv + argc);
    static char no_sandbox[] = "--no-sandbox";
    args.push_back(no_sandbox);
    int n = int(args.size());
    QApplication app(n, args.data());
    return RUN_ALL_TESTS();
}
