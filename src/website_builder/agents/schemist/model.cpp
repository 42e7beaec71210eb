#include "schemist/model.h"

#include <QRegularExpression>
#include <exception>

#include "oraclet/oraclet.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace schemist {

Model fallback_model() {
    try {
        const oraclet::FallbackModel client;
        return [client](const QString& prompt, const Json& config) {
            return client.generate_content(prompt, config).text;
        };
    } catch (...) {
        return Model();
    }
}

QString clean_json_answer(const QString& text) {
    static const QRegularExpression fence(QStringLiteral("```(?:json)?"));
    QString t = zuvo::strip(text);
    t.remove(fence);
    return zuvo::strip(t);
}

std::optional<Json> parse_object(const QString& cleaned, QString* why) {
    Json value;
    if (!zuvo::json_parse(zuvo::u8(cleaned), value)) {
        if (why) *why = cleaned.isEmpty() ? QStringLiteral("empty answer") : QStringLiteral("answer is not valid JSON");
        return std::nullopt;
    }
    if (!value.is_object()) {
        if (why) *why = QStringLiteral("answer is not a JSON object");
        return std::nullopt;
    }
    return value;
}

}  // namespace schemist
