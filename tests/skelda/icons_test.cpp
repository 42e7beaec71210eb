#include <QImage>
#include <QSvgRenderer>
#include <QPainter>
#include <gtest/gtest.h>

#include "skelda/icons.h"

using namespace skelda;

TEST(Icons, RegistryHoldsAllNamesAndValidMarkup) {
    const QStringList names = icon_names();
    EXPECT_EQ(names.size(), 59);
    EXPECT_EQ(names.first(), "home");
    EXPECT_EQ(names.last(), "shield");
    const QStringList filled = {"send", "play", "pause", "next", "prev", "dot", "stopcircle", "wifi", "youtube"};
    for (const QString& n : names) {
        EXPECT_EQ(icon_markup(n).contains("currentColor"), filled.contains(n)) << n.toStdString();
        QSvgRenderer r(icon_document(n, "#FFFFFF", 1.7).toUtf8());
        EXPECT_TRUE(r.isValid()) << n.toStdString();
    }
    EXPECT_EQ(icon_markup("x"), "<path d=\"M6 6l12 12M18 6L6 18\"/>");
}

TEST(Icons, DocumentWrapsMarkupWithColourAndStroke) {
    EXPECT_EQ(icon_document("dot", "#EDEBF0", 1.7),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#EDEBF0\" "
              "stroke-width=\"1.7\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><circle cx=\"12\" cy=\"12\" "
              "r=\"5\" fill=\"#EDEBF0\"/></svg>");
    EXPECT_TRUE(icon_document("home", "red", 2).contains("stroke-width=\"2\""));
}

TEST(Icons, CachedByExactArguments) {
    const int before = _pix_cache_size();
    const QPixmap& a = svg_pixmap("gear", "#ABCDEF", 30, 1.5);
    const QPixmap& b = svg_pixmap("gear", "#ABCDEF", 30, 1.5);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(_pix_cache_size(), before + 1);
    svg_pixmap("gear", "#abcdef", 30, 1.5);
    svg_pixmap("gear", "#ABCDEF", 31, 1.5);
    svg_pixmap("gear", "#ABCDEF", 30, 1.6);
    EXPECT_EQ(_pix_cache_size(), before + 4);
    EXPECT_THROW(svg_pixmap("nothing-here"), std::out_of_range);
    EXPECT_THROW(svg_icon("nothing-here"), std::out_of_range);
    EXPECT_EQ(_pix_cache_size(), before + 4);
}

// The kept pictures and the uncached ones have the pixels of an icon painted straight into a
// pixmap; making one anew caches nothing.
TEST(Icons, RenderedAnewPaintsTheSamePixelsAndCachesNothing) {
    for (const char* name : {"gear", "mic", "cpu"}) {
        QSvgRenderer renderer(icon_document(name, "#FF4054", 1.5).toUtf8());
        QPixmap direct(2 * 33, 2 * 33);
        direct.fill(Qt::transparent);
        {
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(&p, QRectF(0, 0, 66, 66));
        }
        const int before = _pix_cache_size();
        const QPixmap fresh = svg_render(name, "#FF4054", 33, 1.5);
        EXPECT_EQ(_pix_cache_size(), before) << name;
        EXPECT_EQ(fresh.devicePixelRatio(), 2.0);
        EXPECT_EQ(fresh.toImage(), direct.toImage()) << name;
        EXPECT_EQ(svg_pixmap(name, "#FF4054", 33, 1.5).toImage(), direct.toImage()) << name;
    }
}

TEST(Icons, DotRendersFilledDiscAtDoubleDensity) {
    const QPixmap& pm = svg_pixmap("dot", "#EDEBF0", 10);
    EXPECT_EQ(pm.size(), QSize(20, 20));
    EXPECT_EQ(pm.devicePixelRatio(), 2.0);
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor centre = img.pixelColor(10, 10);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_EQ(centre.rgb(), QColor("#EDEBF0").rgb());
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);  // corners stay transparent
    EXPECT_EQ(img.pixelColor(19, 19).alpha(), 0);

    const QIcon icon = svg_icon("home");
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.first(), QSize(44, 44));
}
