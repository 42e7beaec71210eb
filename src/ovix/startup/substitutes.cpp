#include "startup/substitutes.h"

namespace ovix::substitute {

QString not_found(const QString& name) { return QStringLiteral("❌ Tool nahi mila: ") + name; }

CameraVisionPanel::CameraVisionPanel(glimmet::CameraVisionManager*, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Camera Vision\nnot available"), this));
}

std::unique_ptr<glimmet::CameraVisionManager> Glimmet::make_manager() {
    return std::make_unique<CameraVisionManager>();
}

QWidget* Glimmet::make_panel(glimmet::CameraVisionManager* mgr, QWidget* parent) {
    return new CameraVisionPanel(mgr, parent);
}

std::unique_ptr<glimmet::VisionFrameInjector> Glimmet::make_injector(glimmet::WsGetter, glimmet::LoopGetter) {
    return std::make_unique<VisionFrameInjector>();
}

ScreenShareButton::ScreenShareButton(QWidget* p) : panecast::ScreenShareButton(p) {
    setText(QStringLiteral("🖥️  N/A"));
    setFixedSize(112, 36);
}

std::unique_ptr<panecast::ScreenShareManager> Panecast::make_manager(double fps) {
    return std::make_unique<ScreenShareManager>(fps);
}

panecast::ScreenShareButton* Panecast::make_button(QWidget* p) { return new ScreenShareButton(p); }

std::unique_ptr<panecast::ScreenFrameSender> Panecast::make_sender() {
    return std::make_unique<ScreenFrameSender>();
}

void Trevix::dispatch_advanced_feature(const QString&, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                                       zuvo::ToolFailed) {
    zuvo::tool_reply(context, done, QStringLiteral("n/a"));
}

// The stand-ins below sit behind empty name tables, except the productivity catch-all; none of
// them claims that a tool ran.
void Pelloway::wa_file_dispatch(const QString& name, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                                zuvo::ToolFailed) {
    zuvo::tool_reply(context, done, not_found(name));
}

void Tools::dispatch(const QString& name, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                     zuvo::ToolFailed) {
    zuvo::tool_reply(context, done, not_found(name));
}

void Dernwick::advanced_dispatch(const QString& name, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                                 zuvo::ToolFailed) {
    zuvo::tool_reply(context, done, not_found(name));
}

void Quorvane::office_dispatch(const QString&, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                               zuvo::ToolFailed) {
    zuvo::tool_reply(context, done, QStringLiteral("Office module nahi mila"));
}

}  // namespace ovix::substitute
