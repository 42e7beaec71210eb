#pragma once
// The voice page: state orb, listening modes, live transcript lines, voice and persona, live
// model, microphone level and sensitivity. It asks through the bus and shows the published
// state; the main window also drives the orb, the level bar and the mode bar directly.
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "lumbrel/kit.h"
#include "skelda/mode_bar.h"
#include "skelda/orb.h"
#include "skelda/page_base.h"
#include "skelda/segmented.h"

namespace lumbrel {

class Bus;

class VoicePage : public skelda::PageBase {
    Q_OBJECT
public:
    // (listening-mode key, hint), in mode order.
    static const std::vector<std::pair<QString, QString>> HINTS;

    explicit VoicePage(Bus* bus);

    void set_orb_size(double px);
    void set_live(const QString& user, const QString& ovix);
    void refresh();
    void on_show() override;

    Bus* bus;
    skelda::Orb* orb;
    skelda::ModeBar* modes;
    QLabel* mode_hint;
    QLabel* live_user;
    QLabel* live_ovix;
    skelda::Segmented* seg_voice;
    skelda::Segmented* seg_persona;
    RadioList* models;
    QVBoxLayout* _model_box;
    LevelBar* level;
    QLabel* lbl_rms;
    QSlider* s_rms;
    QLabel* lbl_gain;
    QSlider* s_gain;

private:
    void _sens(int);
    void _refresh();
};

}  // namespace lumbrel
