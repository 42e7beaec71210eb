#pragma once
// Website planner agent: recognises website-builder commands and turns one into a plan record.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "schemist/model.h"

namespace schemist {

// Keyword tables; every test is a substring test on the lower-cased command, in table order.
extern const QStringList WEBSITE_KEYWORDS;
extern const std::vector<std::pair<QString, QStringList>> ACTION_PATTERNS;
extern const std::vector<std::pair<QString, QString>> THEME_MAP;
extern const std::vector<std::pair<QString, QString>> TYPE_MAP;
extern const std::vector<std::pair<QString, QString>> TYPE_THEMES;
extern const QStringList NAME_STOP_WORDS;

class Schemist {
public:
    explicit Schemist(Model model = fallback_model());

    bool is_hexaloom_command(const QString& command) const;
    QString detect_action(const QString& command) const;
    QString detect_type(const QString& command) const;
    QString detect_theme(const QString& command) const;
    QString generate_project_name(const QString& command, const QString& wtype) const;
    // Blocks while the model answers; always gives a plan, with "action" and "user_command".
    Json plan(const QString& command) const;
    // The built-in plan, without "action" and "user_command".
    Json _default_plan(const QString& name, const QString& wtype, const QString& theme) const;
    QString _prompt(const QString& command, const QString& wtype, const QString& theme, const QString& name) const;

    Model _model;
};

// "portfolio-john" -> "Portfolio John", "3d-shop" -> "3D Shop".
QString title_form(const QString& name);
// A model-given project name that is no folder or repository name.
bool unfit_project_name(const Json& name);

}  // namespace schemist
