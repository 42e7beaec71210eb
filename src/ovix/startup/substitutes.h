#pragma once
// Do-nothing stand-ins for missing optional deliverables: same interface, neutral answers.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "dernwick_api.h"
#include "glimmet_api.h"
#include "panecast_api.h"
#include "pelloway_api.h"
#include "quorvane_api.h"
#include "tools_api.h"
#include "trevix_api.h"

namespace ovix::substitute {

class CameraVisionManager : public glimmet::CameraVisionManager {
public:
    QObject* object() override { return nullptr; }
    void start() override {}
    void stop() override {}
    void shutdown() override {}
    void toggle() override {}
    void set_auto_vision(bool) override {}
    bool describe_now(glimmet::WsGetter, glimmet::LoopGetter) override { return false; }
    bool is_active() const override { return false; }
};

class CameraVisionPanel : public QWidget {
public:
    explicit CameraVisionPanel(glimmet::CameraVisionManager* mgr = nullptr, QWidget* parent = nullptr);
};

class VisionFrameInjector : public glimmet::VisionFrameInjector {
public:
    void push_frame(const QString&) override {}
    void send_camera_start_notify() override {}
    void send_camera_stop_notify() override {}
};

class Glimmet : public glimmet::Module {
public:
    std::unique_ptr<glimmet::CameraVisionManager> make_manager() override;
    QWidget* make_panel(glimmet::CameraVisionManager* mgr, QWidget* parent) override;
    std::unique_ptr<glimmet::VisionFrameInjector> make_injector(glimmet::WsGetter, glimmet::LoopGetter) override;
};

class ScreenShareManager : public panecast::ScreenShareManager {
public:
    explicit ScreenShareManager(double fps = 1.0) { (void)fps; }
    QObject* object() override { return nullptr; }
    void start() override {}
    void stop() override {}
    void toggle() override {}
    bool is_active() const override { return active_; }

private:
    bool active_ = false;
};

class ScreenShareButton : public panecast::ScreenShareButton {
public:
    explicit ScreenShareButton(QWidget* p = nullptr);
    void set_sharing(bool) override {}
};

class ScreenFrameSender : public panecast::ScreenFrameSender {
public:
    void push_frame(const QString&) override {}
    void send_screen_start_notify(const QString& = QString()) override {}
    void send_screen_stop_notify() override {}
};

class Panecast : public panecast::Module {
public:
    std::unique_ptr<panecast::ScreenShareManager> make_manager(double fps) override;
    panecast::ScreenShareButton* make_button(QWidget* p) override;
    std::unique_ptr<panecast::ScreenFrameSender> make_sender() override;
};

class Memory : public trevix::Memory {
public:
    void add_conversation(const QString&, const QString&, const QString&) override {}
    void add_note(const QString&, const QString&, const QStringList&) override {}
    void save() override {}
};

class Trevix : public trevix::Module {
public:
    zuvo::Json ADVANCED_FEATURES_TOOLS() override { return zuvo::Json::array(); }
    void dispatch_advanced_feature(const QString& name, const zuvo::Json& args, QObject* context,
                                   zuvo::ToolDone done, zuvo::ToolFailed failed) override;
    void init_advanced_features(const QString&) override {}
    trevix::Memory* KESMARMemory() override { return &memory_; }

private:
    Memory memory_;
};

class Pelloway : public pelloway::Module {
public:
    zuvo::Json WA_FILE_TOOL_DECLARATIONS() override { return zuvo::Json::array(); }
    QSet<QString> WA_FILE_TOOL_MAP() override { return {}; }
    void wa_file_dispatch(const QString& name, const zuvo::Json& args, QObject* context,
                          zuvo::ToolDone done, zuvo::ToolFailed failed) override;
};

class Tools : public tools::Module {
public:
    zuvo::Json TOOL_DECLARATIONS() override { return zuvo::Json::array(); }
    QSet<QString> TOOL_MAP() override { return {}; }
    void dispatch(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                  zuvo::ToolFailed failed) override;
};

class Dernwick : public dernwick::Module {
public:
    zuvo::Json ADVANCED_TOOL_DECLARATIONS() override { return zuvo::Json::array(); }
    void advanced_dispatch(const QString& name, const zuvo::Json& args, QObject* context,
                           zuvo::ToolDone done, zuvo::ToolFailed failed) override;
    void init_advanced(const QString&, dernwick::SuggestionCb) override {}
    void memory_save(const QString&, const QString&, QObject* context, zuvo::ToolDone done, zuvo::ToolFailed) override {
        zuvo::tool_reply(context, done, QString());
    }
    zuvo::Json _tasks_load() override { return zuvo::Json::array(); }
    void _tasks_save(const zuvo::Json&) override {}
    QString _parse_due(const QString&) override { return QString(); }
    void _set_reminder(const QString&, const QString&) override {}
};

class Quorvane : public quorvane::Module {
public:
    zuvo::Json KESMAR_OFFICE_TOOLS() override { return zuvo::Json::array(); }
    QSet<QString> OFFICE_TOOL_NAMES() override { return {}; }
    void office_dispatch(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                         zuvo::ToolFailed failed) override;
    void watch_location_realtime(double) override {}
};

// What a stand-in dispatcher answers for a tool that did not run.
QString not_found(const QString& name);

}  // namespace ovix::substitute
