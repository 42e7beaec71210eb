#pragma once
// The settings page: key status, voice, persona and live model, session facts, window,
// floating-orb, start-up and screen-guardian options. Every control asks through the bus;
// the page mirrors the published state on every publication and once a second while shown.
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "lumbrel/kit.h"
#include "skelda/page_base.h"
#include "skelda/segmented.h"

namespace lumbrel {

class Bus;

class SettingsPage : public skelda::PageBase {
    Q_OBJECT
public:
    explicit SettingsPage(Bus* bus);

    void on_show() override;
    void refresh();

    Bus* bus;
    QLabel* key_lbl;
    skelda::Segmented* seg_voice;
    skelda::Segmented* seg_persona;
    RadioList* models;
    QVBoxLayout* _mbox;
    QGridLayout* sess;
    QCheckBox* top;
    QCheckBox* edge;
    QCheckBox* chk_orbmin;
    QSlider* sl_float;
    QLabel* lbl_float;
    QSlider* sl_ui;
    QLabel* lbl_ui;
    QCheckBox* chk_auto;
    QCheckBox* chk_guard;
    skelda::Segmented* seg_gint;
    QTimer* timer;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void _refresh();
};

}  // namespace lumbrel
