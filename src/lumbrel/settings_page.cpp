#include "lumbrel/settings_page.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <iterator>

#include "lumbrel/bus.h"
#include "pellhand/pellhand.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "skelda/wrap_check.h"

namespace lumbrel {

using skelda::F;
using skelda::make_card;
using skelda::pill;

namespace {

// `wrap`: the text takes more lines when the card is narrow (the long ones in a column).
QCheckBox* check_box(const QString& text, bool wrap = false) {
    QCheckBox* c = wrap ? new skelda::WrapCheckBox(text) : new QCheckBox(text);
    c->setStyleSheet(QStringLiteral("QCheckBox{color:#EDEBF0;") + F(500, 14) + QStringLiteral("spacing:8px;}"));
    return c;
}

// A slider with its value label to the right, in a row of its own.
QHBoxLayout* slider_row(QSlider* s, QLabel* l) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(s, 1);
    row->addWidget(l);
    return row;
}

}  // namespace

SettingsPage::SettingsPage(Bus* bus_)
    : skelda::PageBase(QStringLiteral("Settings"), QStringLiteral("API key, voice model, session aur window options"),
                       QStringLiteral("gear")),
      bus(bus_) {
    const zuvo::Json& st = bus->state();

    // Gemini API
    {
        auto [card, lay] = make_card(QStringLiteral("Gemini API"), QStringLiteral("shield"));
        key_lbl = _label(QString(), QStringLiteral("#EDEBF0"), 13);
        lay->addWidget(key_lbl);
        QPushButton* change = pill(QStringLiteral("API key badlo…"), QStringLiteral("gear"), QStringLiteral("primary"));
        connect(change, &QPushButton::clicked, bus, &Bus::api_change);
        lay->addWidget(change, 0, Qt::AlignLeft);
        body->addWidget(card);
    }
    // Voice & model
    {
        auto [card, lay] = make_card(QStringLiteral("Voice & model"), QStringLiteral("mic"));
        _mbox = lay;
        lay->addWidget(_label(QStringLiteral("Awaaz"), QString(), 12));
        seg_voice = new skelda::Segmented({{QStringLiteral("female"), QStringLiteral("Female")},
                                           {QStringLiteral("male"), QStringLiteral("Male")}},
                                          QStringLiteral("female"));
        connect(seg_voice, &skelda::Segmented::changed, this, [this](const QString& key) {
            guarded(bus, "voice choice", [&] {
                if (key != st_text(bus->state(), "voice")) emit bus->voice_toggle();
            });
        });
        lay->addWidget(seg_voice);
        lay->addWidget(_label(QStringLiteral("Persona"), QString(), 12));
        seg_persona = new skelda::Segmented({{QStringLiteral("ZUVO"), QStringLiteral("ZUVO 🌸")},
                                             {QStringLiteral("normal"), QStringLiteral("Normal 👔")}},
                                            QStringLiteral("ZUVO"));
        connect(seg_persona, &skelda::Segmented::changed, this, [this](const QString& key) {
            guarded(bus, "persona choice", [&] {
                if (key != st_text(bus->state(), "persona")) emit bus->persona_toggle();
            });
        });
        lay->addWidget(seg_persona);
        lay->addWidget(_label(QStringLiteral("Live model"), QString(), 12));
        models = new RadioList({});
        lay->addWidget(models);
        auto* row = new QHBoxLayout;
        QPushButton* mic = pill(QStringLiteral("Mic / Speaker…"), QStringLiteral("mic"));
        connect(mic, &QPushButton::clicked, bus, &Bus::mic_select);
        QPushButton* voice = pill(QStringLiteral("Voice Mode settings"), QStringLiteral("sliders"));
        connect(voice, &QPushButton::clicked, this,
                [this] { guarded(bus, "voice page", [this] { emit bus->goto_(QStringLiteral("voice")); }); });
        row->addWidget(mic);
        row->addWidget(voice);
        row->addStretch();
        lay->addLayout(row);
        body->addWidget(card);
    }
    // Session (live)
    {
        auto [card, lay] = make_card(QStringLiteral("Session (live)"), QStringLiteral("activity"));
        sess = new QGridLayout;
        sess->setSpacing(6);
        lay->addLayout(sess);
        lay->addWidget(_label(
            QStringLiteral("Session resumption ON hai — reconnect ho bhi to baat-cheet ka context bana rehta hai."),
            QString(), 12));
        body->addWidget(card);
    }
    // Window
    {
        auto [card, lay] = make_card(QStringLiteral("Window"), QStringLiteral("monitor"));
        auto* row = new QHBoxLayout;
        QPushButton* full = pill(QStringLiteral("Fullscreen"), QStringLiteral("maximize"));
        connect(full, &QPushButton::clicked, bus, &Bus::fullscreen);
        row->addWidget(full);
        top = check_box(QStringLiteral("Always on top"));
        connect(top, &QCheckBox::toggled, bus, &Bus::always_on_top);
        row->addWidget(top);
        edge = check_box(QStringLiteral("Screen edge glow"));
        edge->setChecked(st_truth(st, "edge_glow", true));
        edge->setToolTip(QStringLiteral("Listening / speaking / screen share par screen ke kinaron par rang-birangi animation"));
        connect(edge, &QCheckBox::toggled, bus, &Bus::edge_glow);
        row->addWidget(edge);
        QPushButton* folder = pill(QStringLiteral("Config folder"), QStringLiteral("folder"));
        connect(folder, &QPushButton::clicked, this, [this] {
            guarded(bus, "config folder", [] { pellhand::open_path(QDir::homePath() + QStringLiteral("/.ovix")); });
        });
        row->addWidget(folder);
        row->addStretch();
        lay->addLayout(row);
        body->addWidget(card);
    }
    // Orb, startup & Screen Guardian
    {
        auto [card, lay] = make_card(QStringLiteral("Orb, startup & Screen Guardian"), QStringLiteral("sparkle"));
        chk_orbmin = check_box(QStringLiteral("ZUVO minimize karne par floating orb dikhao"));
        chk_orbmin->setChecked(st_truth(st, "orb_on_minimize", true));
        connect(chk_orbmin, &QCheckBox::toggled, bus, &Bus::orb_on_minimize);
        lay->addWidget(chk_orbmin);

        lay->addWidget(_label(QStringLiteral("Minimize wale orb ka size (screen par jo orb aata hai)"), QString(), 12));
        sl_float = new QSlider(Qt::Horizontal);
        sl_float->setRange(56, 200);
        sl_float->setValue(int(std::clamp<long long>(st_int(st, "orb_float_size", 96), -100000, 100000)));
        sl_float->setStyleSheet(skelda::SLIDER_CSS);
        lbl_float = _label(QString::number(sl_float->value()) + QStringLiteral(" px"), QStringLiteral("#EDEBF0"), 13);
        lbl_float->setFixedWidth(64);
        connect(sl_float, &QSlider::valueChanged, this, [this](int v) {
            guarded(bus, "orb size", [&] {
                lbl_float->setText(QString::number(v) + QStringLiteral(" px"));
                emit bus->orb_float_size(v);
            });
        });
        lay->addLayout(slider_row(sl_float, lbl_float));

        lay->addWidget(_label(QStringLiteral("ZUVO ki UI par orb ka size (Home aur Voice page)"), QString(), 12));
        sl_ui = new QSlider(Qt::Horizontal);
        sl_ui->setRange(60, 140);
        sl_ui->setValue(int(std::clamp<long long>(st_int(st, "orb_ui_scale", 100), -100000, 100000)));
        sl_ui->setStyleSheet(skelda::SLIDER_CSS);
        lbl_ui = _label(QString::number(sl_ui->value()) + QStringLiteral("%"), QStringLiteral("#EDEBF0"), 13);
        lbl_ui->setFixedWidth(64);
        connect(sl_ui, &QSlider::valueChanged, this, [this](int v) {
            guarded(bus, "orb scale", [&] {
                lbl_ui->setText(QString::number(v) + QStringLiteral("%"));
                emit bus->orb_ui_scale(v);
            });
        });
        lay->addLayout(slider_row(sl_ui, lbl_ui));

        QPushButton* preview = pill(QStringLiteral("Orb abhi dikhao — jagah / size set karo"), QStringLiteral("sparkle"),
                                    QStringLiteral("ghost"), 38);
        connect(preview, &QPushButton::clicked, bus, &Bus::orb_preview);
        lay->addWidget(preview, 0, Qt::AlignLeft);

        chk_auto = check_box(QStringLiteral("Windows start / restart par ZUVO khud chalu ho (background mein orb)"), true);
        chk_auto->setChecked(st_truth(st, "autostart", false));
        connect(chk_auto, &QCheckBox::toggled, bus, &Bus::autostart);
        lay->addWidget(chk_auto);

        chk_guard = check_box(QStringLiteral("Screen Guardian — ZUVO screen dekhe aur kuch galat lage to bataye"), true);
        chk_guard->setChecked(st_truth(st, "guardian", false));
        connect(chk_guard, &QCheckBox::toggled, bus, &Bus::guardian);
        lay->addWidget(chk_guard);

        lay->addWidget(_label(QStringLiteral("Guardian ke liye screenshot Gemini ko jaata hai — sirf jab screen badli ho. "
                                             "Password/banking/incognito window par kabhi nahi bheja jaata."),
                              QString(), 11));
        seg_gint = new skelda::Segmented({{QStringLiteral("30"), QStringLiteral("Har 30 sec")},
                                          {QStringLiteral("45"), QStringLiteral("Har 45 sec")},
                                          {QStringLiteral("90"), QStringLiteral("Har 90 sec")}},
                                         QString::number(st_int(st, "guardian_interval", 45)));
        connect(seg_gint, &skelda::Segmented::changed, this, [this](const QString& key) {
            guarded(bus, "guardian interval", [&] {
                seg_gint->set_current(key);
                emit bus->guardian_interval(key.toInt());
            });
        });
        lay->addWidget(seg_gint);
        body->addWidget(card);
    }
    // About
    {
        auto [card, lay] = make_card(QStringLiteral("About"), QStringLiteral("sparkle"));
        lay->addWidget(_label(QStringLiteral("ZUVO AI v9 — Personal AI Assistant\n"
                                             "Gemini Live voice · ZUVO Coder · Hexaloom · PC control"),
                              QStringLiteral("#EDEBF0"), 13));
        body->addWidget(card);
    }
    body->addStretch(1);

    connect(bus, &Bus::state_changed, this, &SettingsPage::refresh);
    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &SettingsPage::refresh);
}

void SettingsPage::on_show() {
    refresh();
    timer->start();
}

void SettingsPage::hideEvent(QHideEvent* e) {
    timer->stop();
    skelda::PageBase::hideEvent(e);
}

void SettingsPage::refresh() { guarded(bus, "settings page refresh", [this] { _refresh(); }); }

void SettingsPage::_refresh() {
    const zuvo::Json& st = bus->state();
    const zuvo::Json ss = st_map(st, "session");

    const std::pair<QCheckBox*, const char*> boxes[] = {
        {chk_orbmin, "orb_on_minimize"}, {chk_auto, "autostart"}, {chk_guard, "guardian"}, {edge, "edge_glow"}};
    for (const auto& [box, key] : boxes) {
        if (!st_has(st, key)) continue;
        const bool want = st_truth(st, key, false);
        if (box->isChecked() == want) continue;
        const bool was = box->blockSignals(true);
        box->setChecked(want);
        box->blockSignals(was);
    }

    key_lbl->setText(QStringLiteral("API key: ") +
                     (st_truth(ss, "has_key", false) ? QStringLiteral("✓ set") : QStringLiteral("✗ set nahi hai")));

    seg_voice->set_current(st_text(st, "voice"));
    seg_persona->set_current(st_text(st, "persona"));

    models = sync_model_list(models, st, bus, [this](RadioList* l) { _mbox->insertWidget(_mbox->count() - 1, l); });

    auto value_or = [&ss](const char* key, const QString& dflt) {
        return st_has(ss, key) ? display_text(ss[key]) : dflt;
    };
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Model"), value_or("model", QStringLiteral("-"))},
        {QStringLiteral("Endpoint"), value_or("endpoint", QStringLiteral("-"))},
        {QStringLiteral("Session #"), value_or("num", QStringLiteral("0"))},
        {QStringLiteral("Uptime"), value_or("uptime", QStringLiteral("-"))},
        {QStringLiteral("Resumption"),
         st_truth(ss, "resumable", false) ? QStringLiteral("ready ✓") : QStringLiteral("waiting…")},
        {QStringLiteral("Listening mode"), display_text(st.contains("listen_mode") ? st["listen_mode"] : zuvo::Json())},
    };

    // The labels as shown: a refresh that would make a label with the same text leaves it (the
    // page refreshes every second while shown and on every publication, hidden too).
    const int n = int(std::size(rows));
    auto shown = [this](int r, int c) -> QLabel* {
        QLayoutItem* item = sess->itemAtPosition(r, c);
        return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    };
    bool laid = sess->count() == 2 * n;
    for (int r = 0; laid && r < n; ++r) laid = shown(r, 0) && shown(r, 1);
    if (!laid) {
        while (sess->count() > 0) {
            QLayoutItem* item = sess->takeAt(0);
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < 2; ++c) {
            const QString& text = c == 0 ? rows[r].first : rows[r].second;
            QLabel* old = laid ? shown(r, c) : nullptr;
            if (old && old->text() == text) continue;
            if (old) {
                sess->removeWidget(old);
                old->hide();
                old->deleteLater();
            }
            sess->addWidget(c == 0 ? _label(text, QString(), 13) : _label(text, QStringLiteral("#EDEBF0"), 13), r, c);
        }
    }
}

}  // namespace lumbrel
#include "lumbrel/moc_settings_page.cpp"
