#include "startup/persona.h"

namespace ovix {

const QString WARM_BUILTIN_PROMPT =
    QStringLiteral("You are ZUVO, a warm caring AI assistant. Greet warmly. Short replies. Match user language.");
const QString FORMAL_BUILTIN_PROMPT =
    QStringLiteral("You are ZUVO, a professional AI assistant. Greet formally. Concise replies. Match user language.");

QString rename_persona(QString text) {
    text.replace(QStringLiteral("KESMAR"), QStringLiteral("ZUVO"));
    text.replace(QStringLiteral("OVIX"), QStringLiteral("ZUVO"));
    return text;
}

}  // namespace ovix
