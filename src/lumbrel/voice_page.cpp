#include "lumbrel/voice_page.h"

#include <QHBoxLayout>
#include <cmath>

#include "lumbrel/bus.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/text.h"

namespace lumbrel {

using skelda::T;

const std::vector<std::pair<QString, QString>> VoicePage::HINTS = {
    {QStringLiteral("wake"),
     QStringLiteral("Wake Word: ZUVO sirf tab bolegi jab aap 'ZUVO' bolo (phir 30 sec tak baat-cheet chalti rahegi).")},
    {QStringLiteral("tap"),
     QStringLiteral("Tap to Talk: mic band rehta hai — orb ya mic button dabao, bolo; jawab ke baad mic khud band.")},
    {QStringLiteral("continuous"), QStringLiteral("Continuous: mic hamesha on, ZUVO har baat ka jawab degi.")},
    {QStringLiteral("stop"),
     QStringLiteral("Stop Listening: mic band. Koi mode dabao ya mic button dabao to dobara chalu.")},
};

namespace {
QString gain_text(double gain) { return QStringLiteral("Gain: ") + zuvo::qs(zuvo::format_fixed(gain, 1)) + QStringLiteral("x"); }
}  // namespace

VoicePage::VoicePage(Bus* bus_)
    : skelda::PageBase(QStringLiteral("Voice Mode"), QStringLiteral("Listening mode, awaaz, model aur mic sensitivity"),
                       QStringLiteral("mic")),
      bus(bus_) {
    orb = new skelda::Orb(230);
    orb->setFixedSize(230, 230);
    modes = new skelda::ModeBar(4);
    mode_hint = _label(QString(), QString(), 12);
    live_user = _label(QString(), QStringLiteral("#EDEBF0"), 14);
    live_ovix = _label(QString(), T.red, 14);
    seg_voice = new skelda::Segmented({{QStringLiteral("female"), QStringLiteral("Female (Aoede)")},
                                       {QStringLiteral("male"), QStringLiteral("Male (Charon)")}},
                                      QStringLiteral("female"));
    seg_persona = new skelda::Segmented({{QStringLiteral("ZUVO"), QStringLiteral("ZUVO 🌸 (friendly)")},
                                         {QStringLiteral("normal"), QStringLiteral("Normal 👔 (professional)")}},
                                        QStringLiteral("ZUVO"));
    models = new RadioList({});
    level = new LevelBar;
    lbl_rms = _label(QString(), QStringLiteral("#EDEBF0"), 13);
    s_rms = new QSlider(Qt::Horizontal);
    s_rms->setRange(5, 120);
    s_rms->setStyleSheet(skelda::SLIDER_CSS);
    lbl_gain = _label(QString(), QStringLiteral("#EDEBF0"), 13);
    s_gain = new QSlider(Qt::Horizontal);
    s_gain->setRange(10, 50);
    s_gain->setStyleSheet(skelda::SLIDER_CSS);

    // Voice Assistant
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Voice Assistant"), QStringLiteral("mic"));
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(orb);
        row->addStretch();
        lay->addLayout(row);
        connect(orb, &skelda::Orb::clicked, this,
                [this] { guarded(bus, "orb tap", [this] { emit bus->listen_mode(QStringLiteral("tap")); }); });
        lay->addWidget(modes);
        connect(modes, &skelda::ModeBar::sig_mode, bus, &Bus::listen_mode);
        lay->addWidget(mode_hint);
        lay->addWidget(live_user);
        lay->addWidget(live_ovix);
        body->addWidget(card);
    }
    // Voice & Persona
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Voice & Persona"), QStringLiteral("user"));
        lay->addWidget(_label(QStringLiteral("Awaaz"), QString(), 12));
        lay->addWidget(seg_voice);
        connect(seg_voice, &skelda::Segmented::changed, this, [this](const QString& key) {
            guarded(bus, "voice choice", [&] {
                if (key != st_text(bus->state(), "voice")) emit bus->voice_toggle();
            });
        });
        lay->addWidget(_label(QStringLiteral("Persona"), QString(), 12));
        lay->addWidget(seg_persona);
        connect(seg_persona, &skelda::Segmented::changed, this, [this](const QString& key) {
            guarded(bus, "persona choice", [&] {
                if (key != st_text(bus->state(), "persona")) emit bus->persona_toggle();
            });
        });
        body->addWidget(card);
    }
    // Gemini Live model
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Gemini Live model"), QStringLiteral("bolt"));
        lay->addWidget(models);
        _model_box = lay;
        body->addWidget(card);
    }
    // Microphone
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Microphone"), QStringLiteral("sliders"));
        lay->addWidget(_label(QStringLiteral("Live mic level"), QString(), 12));
        lay->addWidget(level);
        lay->addWidget(lbl_rms);
        lay->addWidget(_label(QStringLiteral("Sensitivity threshold (kam = zyada sensitive)"), QString(), 12));
        lay->addWidget(s_rms);
        lay->addWidget(_label(QStringLiteral("Mic gain"), QString(), 12));
        lay->addWidget(s_gain);
        lay->addWidget(lbl_gain);
        connect(s_rms, &QSlider::valueChanged, this, &VoicePage::_sens);
        connect(s_gain, &QSlider::valueChanged, this, &VoicePage::_sens);
        QPushButton* dev = skelda::pill(QStringLiteral("Mic / Speaker device chuno…"), QStringLiteral("mic"));
        connect(dev, &QPushButton::clicked, this, [this] { guarded(bus, "device choice", [this] { emit bus->mic_select(); }); });
        lay->addWidget(dev);
        body->addWidget(card);
    }
    body->addStretch(1);
    connect(bus, &Bus::state_changed, this, &VoicePage::refresh);
}

void VoicePage::set_orb_size(double px) {
    const int s = int(std::trunc(px));
    orb->setFixedSize(s, s);
}

void VoicePage::set_live(const QString& user, const QString& ovix) {
    live_user->setText(user.isEmpty() ? QString() : QStringLiteral("🎤 ") + user);
    live_ovix->setText(ovix.isEmpty() ? QString() : QStringLiteral("ZUVO: ") + ovix);
}

void VoicePage::on_show() { refresh(); }

void VoicePage::refresh() { guarded(bus, "voice page refresh", [this] { _refresh(); }); }

void VoicePage::_refresh() {
    const zuvo::Json& st = bus->state();
    const QString mode = st_text(st, "listen_mode", display_text(st.value("listen_mode", zuvo::Json())));
    modes->set_mode(mode);
    QString hint;
    for (const auto& [key, text] : HINTS)
        if (key == mode) hint = text;
    mode_hint->setText(hint);
    seg_voice->set_current(st_text(st, "voice"));
    seg_persona->set_current(st_text(st, "persona"));

    models = sync_model_list(models, st, bus, [this](RadioList* l) { _model_box->addWidget(l); });

    const long long rms = st_int(st, "rms", 35);
    const double gain = st_num(st, "gain", 2.5);
    const std::pair<QSlider*, long long> writes[] = {{s_rms, rms}, {s_gain, (long long)std::trunc(gain * 10)}};
    for (const auto& [slider, value] : writes) {
        if (slider->isSliderDown()) continue;  // the user holds it: keep their value
        const bool was = slider->blockSignals(true);
        slider->setValue(int(std::clamp<long long>(value, slider->minimum(), slider->maximum())));
        slider->blockSignals(was);
    }
    lbl_rms->setText(QStringLiteral("Threshold: ") + QString::number(rms));
    lbl_gain->setText(gain_text(gain));
}

void VoicePage::_sens(int) {
    guarded(bus, "sensitivity", [this] {
        const int threshold = s_rms->value();
        const double gain = s_gain->value() / 10.0;
        lbl_rms->setText(QStringLiteral("Threshold: ") + QString::number(threshold));
        lbl_gain->setText(gain_text(gain));
        emit bus->sens_changed(threshold, gain);
    });
}

}  // namespace lumbrel
#include "lumbrel/moc_voice_page.cpp"
