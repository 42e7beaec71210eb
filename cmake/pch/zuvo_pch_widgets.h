// Precompiled into the targets that use Qt Widgets: the core set with QtGui and QtWidgets.
#include <zuvo_pch_core.h>

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
