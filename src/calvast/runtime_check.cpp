#include "calvast/runtime_check.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>

#include "calvast/web_view.h"
#include "zuvo/endpoints.h"
#include "zuvo/text.h"

namespace calvast {

#ifdef CALVAST_WEBENGINE
const bool HAS_WEBENGINE = true;
#else
const bool HAS_WEBENGINE = false;
#endif

namespace {
std::atomic<bool> g_web{true};

QString host_of(const char* name, const char* fallback) {
    QString v = zuvo::endpoint(QString::fromLatin1(name));
    if (v.isEmpty()) v = QString::fromLatin1(fallback);
    const QString h = QUrl(v).host();
    return h.isEmpty() ? QString::fromLatin1(fallback) : h;
}
}  // namespace

bool webengine_enabled() { return HAS_WEBENGINE && g_web; }
void set_webengine_enabled(bool on) { g_web = on; }

const QRegularExpression& ignore_pattern() {
    static const QRegularExpression re = [] {
        const QString photos = host_of("studio_photos", "picsum.photos");
        // The avatar service by its name, the part of its host before the top-level domain.
        QString avatars = host_of("studio_avatars", "pravatar.cc");
        QStringList labels = avatars.split('.');
        if (labels.size() >= 2) avatars = labels[labels.size() - 2];
        const QStringList parts = {QRegularExpression::escape(photos), QRegularExpression::escape(avatars),
                                   QStringLiteral("fonts\\.g"), QStringLiteral("favicon"),
                                   QStringLiteral("cdn\\.tailwindcss"), QStringLiteral("ERR_INTERNET"),
                                   QStringLiteral("ERR_NAME_NOT_RESOLVED"), QStringLiteral("ERR_CONNECTION"),
                                   QStringLiteral("CORS"), QStringLiteral("DevTools")};
        return QRegularExpression(parts.join('|'), QRegularExpression::CaseInsensitiveOption);
    }();
    return re;
}

QStringList console_issues(const std::vector<ConsoleMessage>& messages) {
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    QStringList out;
    for (const ConsoleMessage& m : messages) {
        if (m.level < 2 && !m.message.contains(QLatin1String("not defined"))) continue;
        if (ignore_pattern().match(m.message + " " + m.source).hasMatch()) continue;
        QString name = m.source.section(QLatin1Char('?'), 0, 0).split(sep).last();
        if (name.isEmpty()) name = QStringLiteral("page");
        const QString text = "Browser console error in " + name + ":" + QString::number(m.line) + " — " +
                             zuvo::cut_chars(m.message, 160);
        if (!out.contains(text)) out << text;
        if (out.size() == 8) break;
    }
    return out;
}

QWidget* new_preview_view(QWidget* parent) {
    if (!webengine_enabled()) return nullptr;
    const WebViewOps* ops = web_view_ops();
    return ops ? ops->new_view(parent) : nullptr;
}

void runtime_check(QObject* parent, const QString& d, RuntimeDone cb, const RuntimeTiming& timing) {
    const QString idx = QDir(d).filePath(QStringLiteral("index.html"));
    const WebViewOps* ops = webengine_enabled() && QFileInfo::exists(idx) ? web_view_ops() : nullptr;
    if (!ops) {
        cb(QStringList());
        return;
    }
    ops->console_check(parent, QUrl::fromLocalFile(idx), timing.settle_ms, timing.limit_ms,
                       [cb](const std::vector<ConsoleMessage>& messages) { cb(console_issues(messages)); });
}

}  // namespace calvast
