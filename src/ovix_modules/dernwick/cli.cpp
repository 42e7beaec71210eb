// dernwick-cli TOOL 'JSON': runs one productivity tool call and prints its text; a thrown
// error goes to standard error with exit code 1. dernwick-cli --decls prints the declarations.
#include <QCoreApplication>
#include <cstdio>

#include "dernwick/module.h"
#include "dernwick/surface.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace {

void print(FILE* to, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--decls")) {
        print(stdout, zuvo::json_dumps_indented(dernwick::ADVANCED_TOOL_DECLARATIONS(), 2, false));
        return 0;
    }
    if (args.isEmpty() || args.size() > 2 || args[0].startsWith(QLatin1Char('-'))) {
        print(stderr, "usage: dernwick-cli TOOL ['JSON arguments'] | dernwick-cli --decls");
        return 2;
    }
    zuvo::Json call_args = zuvo::Json::object();
    if (args.size() == 2 && !zuvo::json_parse(zuvo::u8(args[1]), call_args)) {
        print(stderr, "dernwick-cli: the arguments are not valid JSON");
        return 2;
    }
    try {
        dernwick::load_setup();
        print(stdout, zuvo::u8(dernwick::call_tool(args[0], call_args)));
    } catch (const std::exception& e) {
        print(stderr, e.what());
        return 1;
    }
    return 0;
}
