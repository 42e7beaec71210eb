#pragma once
// The PC control page: volume and brightness sliders, mute, media keys, system apps, a
// screenshot and the power actions. Slider releases, mute, screenshot, power and the state
// read run on pellhand's pool; media keys and app launches run on the GUI thread. Every
// outcome is a toast on the bus.
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <functional>
#include <optional>

#include "lumbrel/desk_actions.h"
#include "lumbrel/run_async.h"
#include "skelda/page_base.h"

namespace lumbrel {

class Bus;

class PCControlPage : public skelda::PageBase {
    Q_OBJECT
public:
    explicit PCControlPage(Bus* bus, QWidget* parent = nullptr);

    // Reads volume, brightness and mute again; the captions wait until the answer arrives.
    void on_show() override;

    struct State {
        std::optional<int> volume;
        std::optional<int> brightness;
        bool muted = false;
    };

    void _toast(const ActionResult& res);
    // Runs `fn` on pellhand's pool, toasts its result and then runs `then`, if any, whatever
    // the outcome. A job that throws shows nothing.
    void _async(std::function<ActionResult()> fn, std::function<void()> then = {});
    void _shot();
    void _mute();
    // Asks first for "Sleep", "Sign out", "Restart" and "Shutdown".
    void _power(const QString& name, std::function<ActionResult()> fn);
    void _apply_state(const Outcome<State>& res);

    // Yes/no question before a power action; a modal message box unless replaced (tests).
    std::function<bool(const QString& title, const QString& text)> confirm;

    Bus* bus;
    QLabel* lbl_vol;
    QSlider* s_vol;
    QPushButton* btn_mute;
    QLabel* lbl_br;
    QSlider* s_br;
};

}  // namespace lumbrel
