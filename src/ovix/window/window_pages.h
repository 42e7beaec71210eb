#pragma once
// The pages that join the stack when their deliverable is built, and titled stand-ins until then.
#include <QObject>
#include <QString>
#include <QWidget>

namespace lumbrel {
class Bus;
}

namespace ovix {

// "pc", "apps", "automation", "files" or "web": the real page, or a titled stand-in.
QWidget* make_desktop_page(const QString& key, lumbrel::Bus* bus);
// Whether the real page of that key is built in.
bool has_real_page(const QString& key);

struct MediaPageParts {
    QWidget* page = nullptr;
    QWidget* cam_holder = nullptr;  // where the camera panel goes
};
MediaPageParts make_media_page(lumbrel::Bus* bus);

struct StudioPageParts {
    QWidget* page = nullptr;
    QObject* engine = nullptr;  // carries sig_done(QString, QString) and sig_error(QString); null for the stand-in
};
StudioPageParts make_studio_page(lumbrel::Bus* bus);

// The studio page's own calls; false / nothing for the stand-in.
bool studio_is_working(QWidget* studio_page);
bool studio_start_build(QWidget* studio_page, const QString& prompt);
void studio_focus_input(QWidget* studio_page);

// The repository name of a project folder: its own last name component, a trailing separator
// ignored.
QString repo_name_of(const QString& folder);

}  // namespace ovix
