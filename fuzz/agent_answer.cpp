// The website agents over any model answer (fenced, truncated, nested, wrong types). Rules
// beyond a crash:
// - the planner always gives a JSON object with the texts "action" and "user_command", and a
//   "project_name" in it is always one plain folder name (no separator, not "." or "..");
// - the content agent always gives a JSON object;
// - the generator either answers or fails with its own "cannot read" error
//   (std::invalid_argument); never a JSON library error or anything else;
// - the answer clean-up leaves no "```" fence behind.
// The input is split at NUL bytes: the command, then the planner's, the content agent's and
// the generator's answers (a missing part: that agent has no model).
#include <QStringList>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "buildwright/buildwright.h"
#include "fuzz_common.h"
#include "schemist/schemist.h"
#include "wordmere/wordmere.h"
#include "zuvo/text.h"

namespace {

schemist::Model answering(const QStringList& parts, int i) {
    if (i >= parts.size()) return schemist::Model();
    const QString answer = parts[i];
    if (answer == QLatin1String("!throw")) return [](const QString&, const zuvo::Json&) -> QString { throw std::runtime_error("model down"); };
    return [answer](const QString&, const zuvo::Json&) { return answer; };
}

// A name that stays one folder inside the projects folder: a text, not empty, not dots only,
// no separator, drive or control character.
bool safe_folder_name(const zuvo::Json& name) {
    if (!name.is_string()) return false;
    const QString n = zuvo::qs(name.get<std::string>());
    if (n.isEmpty() || QString(n).remove(QLatin1Char('.')).isEmpty()) return false;
    for (const QChar c : n)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:").contains(c)) return false;
    return true;
}

void generate(const buildwright::Buildwright& g, const zuvo::Json& plan, const zuvo::Json& content) {
    const auto run = [](const char* what, auto&& f) {
        try {
            f();
        } catch (const std::invalid_argument&) {
            // a rejected input is an expected outcome
        } catch (const nlohmann::ordered_json::exception& e) {
            fuzz::violation("the generator failed with a JSON library error", QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        } catch (const std::exception& e) {
            fuzz::violation("the generator failed with an unexpected error", QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    };
    run("page", [&] { (void)g.generate_html(plan, content); });
    run("style sheet", [&] { (void)g.generate_css(plan); });
    run("script", [&] { (void)g.generate_js(plan); });
    run("read-me", [&] { (void)g.generate_readme(plan, QStringLiteral("https://example.invalid")); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)).split(QChar(0));
    const QString command = parts.value(0);

    for (int i = 1; i < parts.size(); ++i)
        if (schemist::clean_json_answer(parts[i]).contains(QLatin1String("```")))
            fuzz::violation("the answer clean-up left a fence", parts[i]);

    const zuvo::Json plan = schemist::Schemist(answering(parts, 1)).plan(command);
    if (!plan.is_object() || !plan.contains("action") || !plan["action"].is_string() || !plan.contains("user_command") ||
        !plan["user_command"].is_string())
        fuzz::violation("the plan is no record with its action and command", zuvo::qs(zuvo::json_dumps(plan)));
    if (plan.contains("project_name") && !safe_folder_name(plan["project_name"]))
        fuzz::violation("the plan names a project that is no plain folder name", zuvo::qs(zuvo::json_dumps(plan)));

    const zuvo::Json content = wordmere::Wordmere(answering(parts, 2)).generate(plan);
    if (!content.is_object()) fuzz::violation("the content is no record", zuvo::qs(zuvo::json_dumps(content)));

    generate(buildwright::Buildwright(answering(parts, 3)), plan, content);
    generate(buildwright::Buildwright(schemist::Model()), plan, content);
    return 0;
}
