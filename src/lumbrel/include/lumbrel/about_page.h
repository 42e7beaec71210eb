#pragma once
// The about page: product header, one card per team member with a glowing portrait, the
// follow card and the app facts.
#include <QBoxLayout>
#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "skelda/page_base.h"

namespace lumbrel {

class Bus;

extern const QString APP_VERSION;      // "8.0"
extern const QString ABOUT_INSTAGRAM;  // the developer's Instagram profile
extern const QString ABOUT_YOUTUBE;    // the developer's YouTube channel

struct Social {
    QString label;
    QString icon;  // icon registry name
    QString url;
};

// Opens a web address with the desktop's default handler; reports nothing.
void _open_url(const QString& url);

// A portrait photo standing on the bottom edge of a soft glow in the accent colour.
class PortraitView : public QWidget {
    Q_OBJECT
public:
    PortraitView(const QString& photo_path, const QString& accent, int height = 290);
    // The picture for a view of w × h pixels.
    QImage _build(int w, int h) const;

    QPixmap _src;
    QColor _accent;
    std::optional<QImage> _cache;
    int _cache_w = 0;
    int _builds = 0;  // how often the picture was composed (diagnostics)

protected:
    void paintEvent(QPaintEvent* e) override;
};

class PersonCard : public QFrame {
    Q_OBJECT
public:
    PersonCard(const QString& role, const QString& name, const QString& handle, const QString& bio,
               const QString& photo, const QString& accent, const std::vector<Social>& socials = {});
};

class AboutPage : public skelda::PageBase {
    Q_OBJECT
public:
    explicit AboutPage(Bus* bus);

    Bus* bus;
    QBoxLayout* _people;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

}  // namespace lumbrel
