#pragma once
// The model service's REST text generation with a fallback chain of models.
#include <QString>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zuvo/json.h"

namespace oraclet {

using zuvo::Json;

extern const std::vector<std::string> CHAIN;

class GeminiError : public std::runtime_error {
public:
    explicit GeminiError(const std::string& message) : std::runtime_error(message) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The model key from the environment, the credential store or the settings file; empty if none.
QString get_api_key();

// Sends `payload` to the models of `models` (CHAIN when empty) in turn and returns the parsed
// answer with the id of the model that gave it. Throws GeminiError. Blocks the calling thread.
std::pair<Json, std::string> generate(const Json& payload, const QString& api_key = QString(),
                                      double timeout = 60, const std::vector<std::string>& models = {});

// The answer's text parts joined by one blank and trimmed; empty when there is none.
QString text_of(const Json& data);

// Models skipped now: those that answered 404 in this process, and those whose 429 named a wait
// (else a short one) that has not passed yet on the clock's monotonic time.
std::set<std::string> _bad();
void _reset_bad();  // tests only

struct Resp {
    QString text;
};

// A generation configuration given as an object with named fields.
struct GenerationConfig {
    std::optional<Json> temperature;
    std::optional<Json> max_output_tokens;
};

class FallbackModel {
public:
    explicit FallbackModel(const QString& api_key = QString()) : key_(api_key) {}
    // `generation_config`: null or a map; only "temperature" and "max_output_tokens" are used.
    Resp generate_content(const QString& prompt, const Json& generation_config = nullptr) const;
    Resp generate_content(const QString& prompt, const GenerationConfig& generation_config) const;

    // The request body built for a prompt and configuration map.
    static Json _payload(const QString& prompt, const Json& generation_config);

private:
    QString key_;
};

}  // namespace oraclet
