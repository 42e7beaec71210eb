#include "lumbrel/pc_control_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "skelda/style.h"

namespace lumbrel {

using skelda::make_card;
using skelda::pill;

namespace {

using Op = ActionResult (DeskActions::*)();

struct MediaEntry {
    const char* icon;
    const char* key;
    const char* tip;
};
const MediaEntry PC_MEDIA_KEYS[] = {
    {"prev", "prevtrack", "Previous"},   {"play", "playpause", "Play / Pause"}, {"next", "nexttrack", "Next"},
    {"volume", "volumeup", "Volume +"}, {"minus", "volumedown", "Volume -"},
};

struct QuickEntry {
    const char* label;
    const char* icon;
    const char* app;  // open_app key; none for the screenshot
};
const QuickEntry QUICK_ACTIONS[] = {
    {"Screenshot", "screenshot", nullptr},         {"Task Manager", "activity", "task manager"},
    {"Settings", "gear", "settings"},              {"Calculator", "grid", "calculator"},
    {"Notepad", "file", "notepad"},                {"File Explorer", "folder", "explorer"},
    {"Control Panel", "sliders", "control panel"}, {"Terminal", "code", "terminal"},
};

struct PowerEntry {
    const char* label;
    const char* icon;
    Op op;
    const char* kind;
};
const PowerEntry POWER[] = {
    {"Lock PC", "lock", &DeskActions::lock_pc, "ghost"},
    {"Sleep", "clock", &DeskActions::sleep_pc, "ghost"},
    {"Sign out", "user", &DeskActions::sign_out, "ghost"},
    {"Restart", "refresh", &DeskActions::restart_pc, "danger"},
    {"Shutdown", "power", &DeskActions::shutdown_pc, "danger"},
    {"Cancel shutdown", "x", &DeskActions::cancel_shutdown, "ghost"},
};

QString percent_caption(const QString& name, int v) {
    return name + QStringLiteral(" — ") + QString::number(v) + QStringLiteral("%");
}

QSlider* percent_slider() {
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(0, 100);
    s->setStyleSheet(skelda::SLIDER_CSS);
    return s;
}

}  // namespace

PCControlPage::PCControlPage(Bus* bus_, QWidget* parent)
    : skelda::PageBase(QStringLiteral("PC Control"), QStringLiteral("Volume, brightness, power, screenshot aur system shortcuts"),
                       QStringLiteral("monitor")),
      bus(bus_) {
    if (parent) setParent(parent);
    confirm = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text) == QMessageBox::Yes;
    };

    // Sound & Display
    {
        auto [card, lay] = make_card(QStringLiteral("Sound & Display"), QStringLiteral("volume"));
        auto* row = new QHBoxLayout;
        lbl_vol = _label(QStringLiteral("Volume"), QStringLiteral("#EDEBF0"), 14);
        row->addWidget(lbl_vol, 1);
        btn_mute = pill(QStringLiteral("Mute"), QStringLiteral("volume"), QStringLiteral("ghost"), 34);
        connect(btn_mute, &QPushButton::clicked, this, [this] { guarded(bus, "mute", [this] { _mute(); }); });
        row->addWidget(btn_mute);
        lay->addLayout(row);
        s_vol = percent_slider();
        lay->addWidget(s_vol);
        lbl_br = _label(QStringLiteral("Brightness"), QStringLiteral("#EDEBF0"), 14);
        lay->addWidget(lbl_br);
        s_br = percent_slider();
        lay->addWidget(s_br);

        // The system changes once per release, with the value at the release.
        connect(s_vol, &QSlider::sliderReleased, this, [this] {
            const int v = s_vol->value();
            _async([v] { return act().set_volume(v); });
        });
        connect(s_vol, &QSlider::valueChanged, this,
                [this](int v) { lbl_vol->setText(percent_caption(QStringLiteral("Volume"), v)); });
        connect(s_br, &QSlider::sliderReleased, this, [this] {
            const int v = s_br->value();
            _async([v] { return act().set_brightness(v); });
        });
        connect(s_br, &QSlider::valueChanged, this,
                [this](int v) { lbl_br->setText(percent_caption(QStringLiteral("Brightness"), v)); });
        body->addWidget(card);
    }
    // Media controls
    {
        auto [card, lay] = make_card(QStringLiteral("Media controls"), QStringLiteral("play"));
        auto* row = new QHBoxLayout;
        for (const MediaEntry& e : PC_MEDIA_KEYS) {
            QPushButton* b = pill(QString(), QString::fromLatin1(e.icon), QStringLiteral("ghost"), 40);
            b->setToolTip(QString::fromLatin1(e.tip));
            b->setFixedWidth(60);
            const QString key = QString::fromLatin1(e.key);
            connect(b, &QPushButton::clicked, this,
                    [this, key] { guarded(bus, "media key", [&] { _toast(act().media_key(key)); }); });
            row->addWidget(b);
        }
        row->addStretch();
        lay->addLayout(row);
        body->addWidget(card);
    }
    // Quick actions
    {
        auto [card, lay] = make_card(QStringLiteral("Quick actions"), QStringLiteral("bolt"));
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        int i = 0;
        for (const QuickEntry& e : QUICK_ACTIONS) {
            QPushButton* b = pill(QString::fromUtf8(e.label), QString::fromLatin1(e.icon));
            if (e.app) {
                const QString app = QString::fromLatin1(e.app);
                connect(b, &QPushButton::clicked, this,
                        [this, app] { guarded(bus, "open app", [&] { _toast(act().open_app(app)); }); });
            } else {
                connect(b, &QPushButton::clicked, this, [this] { guarded(bus, "screenshot", [this] { _shot(); }); });
            }
            grid->addWidget(b, i / 2, i % 2);
            ++i;
        }
        lay->addLayout(grid);
        body->addWidget(card);
    }
    // Power
    {
        auto [card, lay] = make_card(QStringLiteral("Power"), QStringLiteral("power"));
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        int i = 0;
        for (const PowerEntry& e : POWER) {
            QPushButton* b = pill(QString::fromUtf8(e.label), QString::fromLatin1(e.icon), QString::fromLatin1(e.kind));
            const QString name = QString::fromUtf8(e.label);
            const Op op = e.op;
            connect(b, &QPushButton::clicked, this, [this, name, op] {
                guarded(bus, "power", [&] { _power(name, [op] { return (act().*op)(); }); });
            });
            grid->addWidget(b, i / 3, i % 3);
            ++i;
        }
        lay->addLayout(grid);
        lay->addWidget(_label(QStringLiteral("Restart/Shutdown 15 second ke countdown ke saath hota hai — 'Cancel shutdown' se roko."),
                              QString(), 12));
        body->addWidget(card);
    }
    body->addStretch(1);
}

void PCControlPage::_toast(const ActionResult& res) {
    emit bus->toast((res.ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + res.message);
}

void PCControlPage::_async(std::function<ActionResult()> fn, std::function<void()> then) {
    run_async(std::move(fn),
              [this, then = std::move(then)](const Outcome<ActionResult>& out) {
                  if (out) _toast(out.value());
                  if (then) then();
              },
              this);
}

void PCControlPage::_shot() {
    run_async([] { return act().screenshot(); },
              [this](const Outcome<ActionResult>& out) {
                  const ActionResult res = out ? out.value() : ActionResult{false, out.error_text()};
                  if (res.ok) {
                      emit bus->toast(QStringLiteral("✓ Screenshot saved: ") + res.message);
                      act().reveal_in_explorer(res.message);
                  } else {
                      emit bus->toast(QStringLiteral("✗ ") + res.message);
                  }
              },
              this);
}

void PCControlPage::_mute() {
    _async([] { return act().toggle_mute(); }, [this] { on_show(); });
}

void PCControlPage::_power(const QString& name, std::function<ActionResult()> fn) {
    static const QStringList ask_first = {QStringLiteral("Restart"), QStringLiteral("Shutdown"), QStringLiteral("Sign out"),
                                          QStringLiteral("Sleep")};
    if (ask_first.contains(name) && !confirm(name, QStringLiteral("PC ko ") + name + QStringLiteral(" karna hai?"))) return;
    _async(std::move(fn));
}

void PCControlPage::on_show() {
    lbl_vol->setText(QStringLiteral("Volume — …"));
    lbl_br->setText(QStringLiteral("Brightness — …"));
    run_async(
        [] {
            State s;
            DeskActions& a = act();
            s.volume = a.get_volume();
            s.brightness = a.get_brightness();
            s.muted = a.is_muted();
            return s;
        },
        [this](const Outcome<State>& res) { _apply_state(res); }, this);
}

void PCControlPage::_apply_state(const Outcome<State>& res) {
    if (!res) return;
    const State& s = res.value();
    // A slider the user is holding keeps its value and caption; the release sends it.
    const bool vol_held = s_vol->isSliderDown();
    const bool br_held = s_br->isSliderDown();
    for (auto [slider, value] : {std::pair{s_vol, s.volume}, std::pair{s_br, s.brightness}}) {
        if (slider->isSliderDown()) continue;
        const bool was = slider->blockSignals(true);
        slider->setEnabled(value.has_value());
        slider->setValue(value.value_or(0));
        slider->blockSignals(was);
    }
    if (vol_held)
        lbl_vol->setText(percent_caption(QStringLiteral("Volume"), s_vol->value()));
    else
        lbl_vol->setText(s.volume ? percent_caption(QStringLiteral("Volume"), *s.volume) : QStringLiteral("Volume (support nahi)"));
    if (br_held)
        lbl_br->setText(percent_caption(QStringLiteral("Brightness"), s_br->value()));
    else
        lbl_br->setText(s.brightness ? percent_caption(QStringLiteral("Brightness"), *s.brightness)
                                     : QStringLiteral("Brightness (is display par support nahi)"));
    btn_mute->setText(s.muted ? QStringLiteral("  Unmute") : QStringLiteral("  Mute"));
}

}  // namespace lumbrel
#include "lumbrel/moc_pc_control_page.cpp"
