#pragma once
// The live endpoint, the setup message, the client-message encoding and the stored live-model
// choice.
#include <QByteArray>
#include <QString>
#include <optional>

#include "zuvo/json.h"

namespace ovix {

using zuvo::Json;

// Every client message: compact JSON, non-ASCII as \u escapes, as UTF-8 bytes. Throws for values
// without a JSON text.
QByteArray _enc(const Json& o);

// The client-content text turn that typed texts, the greeting and the resume prompt send.
Json text_turn(const QString& text);

// "KESMAR" and then "OVIX" become "ZUVO" (case-sensitive, every occurrence).
QString zuvo_names(QString text);

extern const char* const SESSION_RULES;

// wss://<live host>/ws/google.ai.generativelanguage.<version>.GenerativeService.BidiGenerateContent
// Throws std::runtime_error when the current live-model key is unknown.
QString _ws_url();
Json _make_setup(const QString& prompt, bool include_history = false,
                 const std::optional<QString>& handle = std::nullopt);

QString _load_live_model_key();
void _save_live_model_key(const QString& key);
// Start-up calls this once: the stored choice becomes the current live model.
void init_live_model_key();

}  // namespace ovix
