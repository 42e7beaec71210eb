// Parts made inside the window they are shown in look and act as those made alone and moved
// there afterwards.
#include <QHBoxLayout>
#include <QImage>
#include <QMainWindow>
#include <QScrollArea>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "skelda/sidebar.h"

using namespace skelda;

namespace {

// A window styled as the main window is, with the sidebar at its left.
struct Shell {
    QMainWindow window;
    QWidget* shell = new QWidget;
    QHBoxLayout* row = nullptr;
    Shell() {
        window.setStyleSheet(QStringLiteral(
            "QMainWindow{background:#07060A;}QWidget{color:#F4F3F6;font-family:'Poppins','Segoe UI Variable','Segoe "
            "UI',Arial;}QLabel{background:transparent;}"));
        shell->setObjectName(QStringLiteral("shell"));
        shell->setStyleSheet(QStringLiteral("#shell{background:#07060A;border:1px solid rgba(255,46,67,0.28);}"));
        window.setCentralWidget(shell);
        row = new QHBoxLayout(shell);
        row->setContentsMargins(1, 1, 1, 1);
        window.resize(700, 880);
    }
    QImage paint() {
        window.show();
        return window.grab().toImage();
    }
};

}  // namespace

TEST(MadeInPlace, TheSidebarPaintsAndActsAsOneMovedIntoItsWindow) {
    Shell moved, in_place;
    auto* alone = new Sidebar(true);
    moved.row->addWidget(alone);
    moved.row->addStretch(1);
    auto* made = new Sidebar(true, in_place.shell);
    EXPECT_EQ(made->parentWidget(), in_place.shell);
    in_place.row->addWidget(made);
    in_place.row->addStretch(1);
    EXPECT_EQ(made->_list->widget()->parentWidget(), made->_list->viewport());

    EXPECT_EQ(in_place.paint(), moved.paint());
    for (Sidebar* bar : {alone, made}) {
        bar->set_active(QStringLiteral("monitor"));
        bar->update_hexaloom_status(true, QStringLiteral("a long website name"));
    }
    EXPECT_EQ(in_place.paint(), moved.paint());

    QSignalSpy nav(made, &Sidebar::sig_nav);
    made->button(QStringLiteral("files"))->click();
    ASSERT_EQ(nav.count(), 1);
    EXPECT_EQ(nav[0][0].toString(), "files");
}
