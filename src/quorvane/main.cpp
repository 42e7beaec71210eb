// quorvane-cli TOOL 'JSON' | --decls: one office tool call through the plugin, loaded from the
// modules folder as the assistant loads it. Only the answer goes to standard output; a file or
// folder the tool would open is named on standard error instead. A failed call exits with 1.
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPluginLoader>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <iostream>

#include "quorvane_api.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace {

class Opener : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { std::fprintf(stderr, "open: %s\n", url.toLocalFile().toUtf8().constData()); }
};

int usage() {
    std::fprintf(stderr, "usage: quorvane-cli TOOL 'JSON-ARGS' | quorvane-cli --decls\n");
    return 2;
}

QString modules_dir(const QString& program_dir) {
    const QString env = qEnvironmentVariable("ZUVO_MODULES_DIR");
    if (!env.isEmpty()) return env;
    return program_dir + QStringLiteral("/modules");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return usage();

    Opener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");

    QPluginLoader loader(QDir(modules_dir(QCoreApplication::applicationDirPath())).filePath(QStringLiteral("quorvane.so")));
    auto* module = qobject_cast<quorvane::Module*>(loader.instance());
    if (!module) {
        std::fprintf(stderr, "quorvane not loaded: %s\n", loader.errorString().toUtf8().constData());
        return 1;
    }
    try {
        module->start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane start-up failed: %s\n", e.what());
        return 1;
    }
    if (args[1] == QLatin1String("--decls")) {
        std::cout << zuvo::json_dumps_indented(module->KESMAR_OFFICE_TOOLS(), 2, false) << std::endl;
        return 0;
    }
    zuvo::Json call = zuvo::Json::object();
    if (args.size() >= 3 && !zuvo::json_parse(zuvo::u8(args[2]), call)) {
        std::fprintf(stderr, "arguments are not JSON: %s\n", args[2].toUtf8().constData());
        return 2;
    }
    int status = 0;
    // Dispatched once the loop runs, so an answer given at once still ends it.
    QTimer::singleShot(0, &app, [&] {
    module->office_dispatch(
        args[1], call, &app,
        [&](const QString& text) {
            std::cout << zuvo::u8(text) << std::endl;
            app.exit(0);
        },
        [&](const QString& error) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            status = 1;
            app.exit(1);
        });
    });
    app.exec();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    return status;
}

#include "main.moc"
