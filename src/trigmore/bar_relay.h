#pragma once
// Forwards a mini bar's two signals, found by name (slimrail's bar or the fallback), to callables.
#include <QObject>
#include <functional>
#include <stdexcept>

namespace trigmore {

class BarRelay : public QObject {
    Q_OBJECT
public:
    // Connects `bar`'s sig_open_full() and sig_mic_toggled(bool); throws when either is missing.
    BarRelay(QObject* bar, std::function<void()> open_full, std::function<void(bool)> mic)
        : QObject(bar), open_full_(std::move(open_full)), mic_(std::move(mic)) {
        if (!connect(bar, SIGNAL(sig_open_full()), this, SLOT(open_full())))
            throw std::runtime_error("the mini bar has no sig_open_full()");
        if (!connect(bar, SIGNAL(sig_mic_toggled(bool)), this, SLOT(mic(bool))))
            throw std::runtime_error("the mini bar has no sig_mic_toggled(bool)");
    }

public slots:
    void open_full() {
        if (open_full_) open_full_();
    }
    void mic(bool on) {
        if (mic_) mic_(on);
    }

private:
    std::function<void()> open_full_;
    std::function<void(bool)> mic_;
};

}  // namespace trigmore
