#pragma once
// JSON for every format of the system: member order is part of the format.
#include <nlohmann/json.hpp>
#include <string>

namespace zuvo {

using Json = nlohmann::ordered_json;

enum class JsonStyle {
    Compact,        // ", " and ": " separators, non-ASCII as \uXXXX escapes
    CompactUtf8,    // ", " and ": " separators, non-ASCII kept
};

// Both writers throw std::invalid_argument for values without a JSON text (binary).
// Compact form: one line, like the wire messages and most stored files.
std::string json_dumps(const Json& value, JsonStyle style = JsonStyle::Compact);

// Indented form: `indent` blanks per level, "," ending each member line, ": " after keys.
std::string json_dumps_indented(const Json& value, int indent, bool ensure_ascii);

// Parses text; returns false (and leaves `out` untouched) on any error.
bool json_parse(const std::string& text, Json& out);

// Python truthiness of a JSON value.
bool truthy(const Json& value);

}  // namespace zuvo
