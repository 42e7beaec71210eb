#pragma once
// Screen share (panecast): what the main module and the main window use of it.
#include <QObject>
#include <QPushButton>
#include <QString>
#include <memory>

#include "zuvo_module.h"

namespace panecast {

class ScreenShareManager {
public:
    virtual ~ScreenShareManager() = default;
    // Carries sig_started(), sig_stopped(), sig_error(QString), sig_status(QString) and
    // sig_frame_ready(QString b64_jpeg). Null in the substitute.
    virtual QObject* object() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void toggle() = 0;
    virtual bool is_active() const = 0;
};

class ScreenShareButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    virtual void set_sharing(bool on) = 0;
};

class ScreenFrameSender {
public:
    virtual ~ScreenFrameSender() = default;
    virtual void push_frame(const QString& b64_jpeg) = 0;
    virtual void send_screen_start_notify(const QString& t = QString()) = 0;
    virtual void send_screen_stop_notify() = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    virtual std::unique_ptr<ScreenShareManager> make_manager(double fps = 1.0) = 0;
    virtual ScreenShareButton* make_button(QWidget* p = nullptr) = 0;
    virtual std::unique_ptr<ScreenFrameSender> make_sender() = 0;
};

}  // namespace panecast

#define PANECAST_MODULE_IID "zuvo.panecast.Module/1"
Q_DECLARE_INTERFACE(panecast::Module, PANECAST_MODULE_IID)
