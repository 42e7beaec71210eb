#pragma once
// Website generator agent: the page (model-written or from the template), the style sheet, the
// script and the read-me of a one-page site.
#include <QString>

#include "schemist/model.h"

namespace buildwright {

using zuvo::Json;

// Colour themes: theme name -> {bg, bg2, text, accent, accent2, card, border}, in table order.
const Json& THEME_CSS_VARS();

class Buildwright {
public:
    explicit Buildwright(schemist::Model model = schemist::fallback_model());

    // Blocks while the model answers. Throws only for a plan or content it cannot read.
    QString generate_html(const Json& plan, const Json& content) const;
    QString generate_css(const Json& plan) const;
    QString generate_js(const Json& plan = Json::object()) const;
    QString generate_readme(const Json& plan, const QString& live_url = QString()) const;
    // The colour row of a theme name, or of "dark".
    const Json& _theme(const QString& theme) const;
    QString _fallback_html(const Json& plan, const Json& content) const;
    QString _prompt(const Json& plan, const Json& content, const Json& row) const;

    schemist::Model _model;
};

}  // namespace buildwright
