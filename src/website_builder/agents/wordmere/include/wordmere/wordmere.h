#pragma once
// Website content agent: asks the model for the copy of a planned site, else built-in copy.
#include <QString>

#include "schemist/model.h"

namespace wordmere {

using zuvo::Json;

// The placeholder contact address of the built-in copy and of the generator's template page.
extern const char* const PLACEHOLDER_EMAIL;

// Text form of a plan value: a text as it is, anything else as JSON ("None" for null).
QString text_form(const Json& value);

class Wordmere {
public:
    explicit Wordmere(schemist::Model model = schemist::fallback_model());

    // Blocks while the model answers; always gives a content record. Never changes `plan`.
    Json generate(const Json& plan) const;
    Json _fallback(const Json& plan) const;
    QString _prompt(const Json& plan) const;

    schemist::Model _model;
};

}  // namespace wordmere
