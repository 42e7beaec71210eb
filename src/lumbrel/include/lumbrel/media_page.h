#pragma once
// The media page: camera vision and screen share switches with their status lines, the place
// for the live camera panel, four media keys, and screenshots with the latest as thumbnails.
#include <QPixmap>
#include <QString>
#include <utility>
#include <vector>

#include "skelda/page_base.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace lumbrel {

class Bus;

class MediaPage : public skelda::PageBase {
    Q_OBJECT
public:
    // (icon, key name) of the media keys, in button order.
    static const std::vector<std::pair<QString, QString>> MEDIA_KEYS;
    static constexpr int SHOTS = 8;          // thumbnails shown
    static constexpr int THUMB_W = 190;
    static constexpr int THUMB_H = 110;

    explicit MediaPage(Bus* bus);

    void on_show() override;
    // Status lines from the published state.
    void refresh();
    // Rebuilds the thumbnail grid from the latest screenshots.
    void reload();
    void _shot();
    void _open_folder();

    // The box-filling top-left cut of `image` for a thumbnail.
    static QPixmap thumbnail(const QPixmap& image);
    // The part after the last slash or backslash; all of `text` without either.
    static QString last_component(const QString& text);

    Bus* bus;
    QPushButton* cam_btn = nullptr;
    QLabel* cam_lbl = nullptr;
    // Filled by the main window with the camera panel (or its notice).
    QWidget* cam_holder = nullptr;
    QPushButton* ss_btn = nullptr;
    QLabel* ss_lbl = nullptr;
    std::vector<QPushButton*> key_btns;  // in MEDIA_KEYS order
    QPushButton* shot_btn = nullptr;
    QPushButton* folder_btn = nullptr;
    QGridLayout* grid = nullptr;
};

}  // namespace lumbrel
