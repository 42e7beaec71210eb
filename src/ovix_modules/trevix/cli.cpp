// trevix-cli TOOL 'JSON': runs one feature tool call and prints its result; --decls prints the
// declarations. The key comes from GEMINI_API_KEY.
#include <QApplication>
#include <cstdio>

#include "trevix/dispatch.h"
#include "trevix/memory.h"
#include "trevix/module.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 2 && a[1] == QLatin1String("--decls")) {
        std::printf("%s\n", zuvo::json_dumps_indented(trevix::ADVANCED_FEATURES_TOOLS(), 2, false).c_str());
        return 0;
    }
    if (a.size() < 2 || a.size() > 3) {
        std::fprintf(stderr, "usage: trevix-cli TOOL ['JSON arguments'] | trevix-cli --decls\n");
        return 2;
    }
    zuvo::Json args = zuvo::Json::object();
    if (a.size() == 3 && !zuvo::json_parse(zuvo::u8(a[2]), args)) {
        std::fprintf(stderr, "the arguments are not JSON\n");
        return 2;
    }
    try {
        trevix::init_module(trevix::_get_root());
        trevix::set_api_key(qEnvironmentVariable("GEMINI_API_KEY"));
        trevix::KESMARMemory::load();
        trevix::FaceProfiles::load();
        const QString out = trevix::run_feature(a[1], args);
        std::printf("%s\n", out.toUtf8().constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
