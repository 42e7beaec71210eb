#pragma once
// The model seam of the website builder's agents (planner, content, generator).
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "zuvo/json.h"

namespace schemist {

using zuvo::Json;

// One model request: the prompt and the generation settings (null, or a map of which
// "temperature" and "max_output_tokens" are read) in, the answer's text out. Blocks; throws on
// any failure. An empty Model stands for "no model client": the agent uses its built-in result.
using Model = std::function<QString(const QString& prompt, const Json& generation_config)>;

// The model REST client with its fallback chain, built without a key of its own (it finds the
// key at each request). Empty when the client cannot be built.
Model fallback_model();

// The agents' clean-up of a JSON answer: trimmed, every "```" (with a "json" right after it,
// lower case only) removed, trimmed again.
QString clean_json_answer(const QString& text);

// The cleaned text as one JSON object; nullopt with the reason in *why otherwise.
std::optional<Json> parse_object(const QString& cleaned, QString* why);

}  // namespace schemist
