#pragma once
// Runtime check: opens a project's index.html in a hidden browser page for a short while and
// reports the JavaScript console errors it logged.
#include <QString>
#include <QStringList>
#include <vector>

#include "calvast/engine.h"

class QObject;
class QWidget;

namespace calvast {

// True when the library was built with the web engine.
extern const bool HAS_WEBENGINE;
// The web engine is used when it was built in and not switched off (tests take the other path).
bool webengine_enabled();
void set_webengine_enabled(bool on);

struct ConsoleMessage {
    int level = 0;  // 0 information, 1 warning, 2 error
    QString message;
    int line = 0;
    QString source;
};

struct RuntimeTiming {
    int settle_ms = 2500;   // after the page has loaded
    int limit_ms = 15000;   // whole check
};

// Messages matching this (case ignored) are about outside services or the network.
const QRegularExpression& ignore_pattern();
// The issue texts of the recorded messages: at most 8, each once.
QStringList console_issues(const std::vector<ConsoleMessage>& messages);

// A browser view for the live preview whose pages cannot read local files beyond what they
// link; nullptr when the web engine is not used (the preview then shows no page).
QWidget* new_preview_view(QWidget* parent = nullptr);

// Calls `cb` exactly once: at once without the web engine or without index.html, otherwise
// later from the event loop. The hidden page is a child of `parent` and cannot read local files.
void runtime_check(QObject* parent, const QString& d, RuntimeDone cb, const RuntimeTiming& timing = {});

}  // namespace calvast
