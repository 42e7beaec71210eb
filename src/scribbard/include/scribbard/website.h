#pragma once
// Does a free-form user text (English or Latin-script Hindi) ask for a website to be built?
#include <QString>
#include <QStringList>

namespace scribbard {

// Trigger phrases, tested in this order as plain substrings of the normalised text.
extern const QStringList WEBSITE_TRIGGERS;
extern const QStringList WEB_WORDS;
extern const QStringList ACTION_WORDS;

// True when a trigger phrase occurs, or else a web word and an action word both occur.
bool is_website_command(const QString& text);

}  // namespace scribbard
