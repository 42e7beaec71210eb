#pragma once
// A page painted once on the X display and kept as an image, saved to build/artifacts.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

struct Rgb {
    int r, g, b;
};
inline std::string str(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class Shot {
public:
    Shot(QWidget& page, const char* name, int height) : page_(page) {
        page.resize(1280, height);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        img_ = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
        QDir().mkpath(dir);
        EXPECT_TRUE(img_.save(dir + "/lumbrel_" + name + ".png"));
    }
    // The colour at point `p` of widget `w`.
    Rgb at(QWidget* w, QPointF p) const {
        const QColor c = img_.pixelColor(w->mapTo(&page_, p.toPoint()));
        return {c.red(), c.green(), c.blue()};
    }
    Rgb centre(QWidget* w) const { return at(w, QPointF(w->width() / 2.0, w->height() / 2.0)); }
    // How many different colours the page shows: a blank or unpainted page has a handful.
    int colours() const {
        QSet<QRgb> seen;
        for (int y = 0; y < img_.height(); y += 3)
            for (int x = 0; x < img_.width(); x += 3) seen.insert(img_.pixel(x, y));
        return seen.size();
    }

private:
    QWidget& page_;
    QImage img_;
};
