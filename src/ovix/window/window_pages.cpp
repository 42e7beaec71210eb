#include "window/window_pages.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "skelda/page_base.h"
#include "skelda/theme.h"

#if __has_include("lumbrel/pc_control_page.h")
#include "lumbrel/pc_control_page.h"
#define OVIX_HAS_PC_PAGE 1
#endif
#if __has_include("lumbrel/apps_tools_page.h")
#include "lumbrel/apps_tools_page.h"
#define OVIX_HAS_APPS_PAGE 1
#endif
#if __has_include("lumbrel/automation_page.h")
#include "lumbrel/automation_page.h"
#define OVIX_HAS_AUTOMATION_PAGE 1
#endif
#if __has_include("lumbrel/files_page.h")
#include "lumbrel/files_page.h"
#define OVIX_HAS_FILES_PAGE 1
#endif
#if __has_include("lumbrel/web_search_page.h")
#include "lumbrel/web_search_page.h"
#define OVIX_HAS_WEB_PAGE 1
#endif
#if __has_include("lumbrel/media_page.h")
#include "lumbrel/media_page.h"
#define OVIX_HAS_MEDIA_PAGE 1
#endif
#if __has_include("calvast/studio_page.h")
#include "calvast/studio_page.h"
#define OVIX_HAS_STUDIO_PAGE 1
#endif

namespace ovix {

namespace {

struct Title {
    const char* key;
    const char* title;
    const char* subtitle;
    const char* icon;
};

const Title TITLES[] = {
    {"pc", "PC Control", "Volume, brightness, power and windows", "monitor"},
    {"apps", "Apps & Tools", "Open apps and handy tools", "grid"},
    {"automation", "Automation", "Routines and scheduled tasks", "automation"},
    {"files", "Files & Documents", "Find, open and organise files", "file"},
    {"media", "Media", "Camera vision and media", "image"},
    {"web", "Web & Search", "Search the web with ZUVO", "globe"},
    {"studio", "Website Studio", "Build websites with ZUVO Coder", "code"},
};

const Title* title_of(const QString& key) {
    for (const Title& t : TITLES)
        if (key == QLatin1String(t.key)) return &t;
    return nullptr;
}

// A titled page that says the feature is not part of this build.
skelda::PageBase* stand_in(const QString& key) {
    const Title* t = title_of(key);
    auto* page = new skelda::PageBase(QString::fromUtf8(t ? t->title : "ZUVO"), QString::fromUtf8(t ? t->subtitle : ""),
                                      QString::fromLatin1(t ? t->icon : "home"));
    page->setObjectName(QStringLiteral("standin_") + key);
    auto* note = new QLabel(QStringLiteral("Yeh feature is build mein abhi available nahi hai."));
    note->setObjectName(QStringLiteral("standin_note"));
    note->setStyleSheet(QStringLiteral("color:") + skelda::T.muted + QStringLiteral(";font-size:14px;"));
    page->body->addWidget(note);
    page->body->addStretch(1);
    return page;
}

}  // namespace

bool has_real_page(const QString& key) {
#ifdef OVIX_HAS_PC_PAGE
    if (key == QLatin1String("pc")) return true;
#endif
#ifdef OVIX_HAS_APPS_PAGE
    if (key == QLatin1String("apps")) return true;
#endif
#ifdef OVIX_HAS_AUTOMATION_PAGE
    if (key == QLatin1String("automation")) return true;
#endif
#ifdef OVIX_HAS_FILES_PAGE
    if (key == QLatin1String("files")) return true;
#endif
#ifdef OVIX_HAS_WEB_PAGE
    if (key == QLatin1String("web")) return true;
#endif
#ifdef OVIX_HAS_MEDIA_PAGE
    if (key == QLatin1String("media")) return true;
#endif
#ifdef OVIX_HAS_STUDIO_PAGE
    if (key == QLatin1String("studio")) return true;
#endif
    (void)key;
    return false;
}

QWidget* make_desktop_page(const QString& key, lumbrel::Bus* bus) {
    (void)bus;
#ifdef OVIX_HAS_PC_PAGE
    if (key == QLatin1String("pc")) return new lumbrel::PCControlPage(bus);
#endif
#ifdef OVIX_HAS_APPS_PAGE
    if (key == QLatin1String("apps")) return new lumbrel::AppsToolsPage(bus);
#endif
#ifdef OVIX_HAS_AUTOMATION_PAGE
    if (key == QLatin1String("automation")) return new lumbrel::AutomationPage(bus);
#endif
#ifdef OVIX_HAS_FILES_PAGE
    if (key == QLatin1String("files")) return new lumbrel::FilesPage(bus);
#endif
#ifdef OVIX_HAS_WEB_PAGE
    if (key == QLatin1String("web")) return new lumbrel::WebSearchPage(bus);
#endif
    return stand_in(key);
}

MediaPageParts make_media_page(lumbrel::Bus* bus) {
    MediaPageParts out;
#ifdef OVIX_HAS_MEDIA_PAGE
    auto* page = new lumbrel::MediaPage(bus);
    out.page = page;
    out.cam_holder = page->cam_holder;
#else
    (void)bus;
    skelda::PageBase* page = stand_in(QStringLiteral("media"));
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("cam_holder"));
    holder->setMinimumHeight(300);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    holder->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    page->body->insertWidget(page->body->count() - 1, holder);
    out.page = page;
    out.cam_holder = holder;
#endif
    return out;
}

StudioPageParts make_studio_page(lumbrel::Bus* bus) {
    StudioPageParts out;
#ifdef OVIX_HAS_STUDIO_PAGE
    auto* page = new calvast::StudioPage(bus);
    out.page = page;
    out.engine = page->engine;
#else
    (void)bus;
    out.page = stand_in(QStringLiteral("studio"));
#endif
    return out;
}

bool studio_is_working(QWidget* studio_page) {
#ifdef OVIX_HAS_STUDIO_PAGE
    if (auto* p = qobject_cast<calvast::StudioPage*>(studio_page)) return p->is_working();
#endif
    (void)studio_page;
    return false;
}

bool studio_start_build(QWidget* studio_page, const QString& prompt) {
#ifdef OVIX_HAS_STUDIO_PAGE
    if (auto* p = qobject_cast<calvast::StudioPage*>(studio_page)) return p->start_build(prompt);
#endif
    (void)studio_page;
    (void)prompt;
    return false;
}

void studio_focus_input(QWidget* studio_page) {
#ifdef OVIX_HAS_STUDIO_PAGE
    if (auto* p = qobject_cast<calvast::StudioPage*>(studio_page)) {
        if (p->input) p->input->setFocus();
        return;
    }
#endif
    (void)studio_page;
}

QString repo_name_of(const QString& folder) {
    // Either separator: the folders come from Windows as well.
    QString clean = QDir::fromNativeSeparators(folder);
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/'))) clean.chop(1);
    return clean.section(QLatin1Char('/'), -1);
}

}  // namespace ovix
