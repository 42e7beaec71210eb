// The first-run dialog painted on the X display as a new user sees it: both boxes' whole text
// inside the fixed 520 px, wrapped onto a second line where it is long, and clicking the text
// toggles its box.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

#include "skelda/theme.h"
#include "window/first_run.h"
#include "zuvo_test/temp_home.h"

#include "visual_helpers.h"

namespace {

// Rows of `r` in `img` holding text-coloured (light on the dark dialog) pixels: first, last, count.
struct Ink {
    int top = -1, bottom = -1, rows = 0, right = -1;
};
Ink ink(const QImage& img, const QRect& r) {
    Ink k;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        bool any = false;
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(img.pixel(x, y)) < 150) continue;
            any = true;
            k.right = std::max(k.right, x);
        }
        if (!any) continue;
        if (k.top < 0) k.top = y;
        k.bottom = y;
        ++k.rows;
    }
    return k;
}

class FirstRunPaint : public zuvo::test::HomeTest {};

TEST_F(FirstRunPaint, EveryBoxShowsItsWholeTextInsideTheDialog) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    skelda::load_fonts();
    QDialog dlg;
    ovix::build_first_run_dialog(dlg);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::qWait(200);
    EXPECT_EQ(dlg.width(), 520);
    const QImage img = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    img.save(ovix::visual::artifacts() + "/ovix_first_run.png");

    struct Case {
        const char* name;
        int lines;  // at 520 px with the kit's fonts
    };
    for (const Case& c : {Case{"autostart", 2}, Case{"guardian", 1}}) {
        SCOPED_TRACE(c.name);
        auto* box = dlg.findChild<QCheckBox*>(c.name);
        ASSERT_TRUE(box);
        const QRect g(box->mapTo(&dlg, QPoint(0, 0)), box->size());
        EXPECT_GE(g.left(), 26);
        EXPECT_LE(g.right(), dlg.width() - 26);
        // The text's own layout at the width it has, after the indicator.
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.rect = box->rect();
        const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
        const QRect need = box->fontMetrics().boundingRect(QRect(0, 0, contents.width(), 1 << 20),
                                                           Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, box->text());
        EXPECT_LE(need.width(), contents.width());
        EXPECT_EQ((need.height() + box->fontMetrics().lineSpacing() / 2) / box->fontMetrics().lineSpacing(), c.lines);
        EXPECT_GE(box->height(), need.height()) << "the box has room for every line";
        // Painted: the text's ink spans its lines, inside the box and the dialog.
        const QRect text_area(g.left() + contents.left(), g.top(), g.width() - contents.left(), g.height());
        const Ink k = ink(img, text_area);
        ASSERT_GE(k.top, 0);
        EXPECT_GT(k.bottom - k.top, (c.lines - 1) * box->fontMetrics().lineSpacing())
            << "ink rows " << k.top << ".." << k.bottom;
        EXPECT_LT(k.right, g.right() - 1) << "the text stops short of the box's edge";
    }

    // Clicking the text, on its last line, toggles the box; clicking again ticks it again.
    auto* autostart = dlg.findChild<QCheckBox*>("autostart");
    ASSERT_TRUE(autostart->isChecked());
    const QPoint last_line(autostart->width() / 3, autostart->height() - autostart->fontMetrics().height() / 2 - 1);
    QTest::mouseClick(autostart, Qt::LeftButton, {}, last_line);
    EXPECT_FALSE(autostart->isChecked());
    QTest::mouseClick(autostart, Qt::LeftButton, {}, last_line);
    EXPECT_TRUE(autostart->isChecked());

    // The buttons still sit inside the dialog, below the boxes.
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        const QRect bg(b->mapTo(&dlg, QPoint(0, 0)), b->size());
        EXPECT_TRUE(dlg.rect().contains(bg)) << b->text().toStdString();
        EXPECT_GT(bg.top(), autostart->mapTo(&dlg, QPoint(0, autostart->height())).y());
    }
}

}  // namespace
