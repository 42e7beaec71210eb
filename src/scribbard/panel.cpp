#include "scribbard/panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "scribbard/engine.h"
#include "scribbard/rows.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace scribbard {

namespace {

const char* const DOT_STYLE_END = ";font-size:11px;background:transparent;";

QLabel* plain_label(const QString& text) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);  // shows agent and user text exactly as written
    return l;
}

}  // namespace

ZuvoCoderPanel::ZuvoCoderPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZCPanel"));
    setStyleSheet(QStringLiteral(
        "#ZCPanel{background:rgba(0,10,24,0.99);border:1px solid rgba(0,200,130,0.45);border-radius:12px;}"));
    engine_ = std::make_unique<ZuvoCoderEngine>();
    line_count_ = 0;
    _setup_ui();
    _connect_engine();
}

ZuvoCoderPanel::~ZuvoCoderPanel() = default;

void ZuvoCoderPanel::_setup_ui() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    root->addWidget(new AnimatedHeader(this));

    // Status strip.
    auto* strip = new QWidget;
    strip->setFixedHeight(32);
    strip->setStyleSheet(QStringLiteral("background:#000D1A;border-bottom:1px solid rgba(0,150,90,0.20);"));
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(12, 0, 12, 0);
    sl->setSpacing(8);
    dot_ = new QLabel(QStringLiteral("●"));
    dot_->setObjectName(QStringLiteral("zc_dot"));
    _set_dot("#FFAA00");
    status_ = plain_label(QStringLiteral("Initializing..."));
    status_->setObjectName(QStringLiteral("zc_status"));
    status_->setStyleSheet(QStringLiteral("color:#00BB77;font-size:11px;background:transparent;"));
    stop_btn_ = new QPushButton(QStringLiteral("■  Stop"));
    stop_btn_->setObjectName(QStringLiteral("zc_stop"));
    stop_btn_->setFixedSize(72, 24);
    stop_btn_->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgba(180,20,20,0.3);border:1px solid rgba(220,40,40,0.5);border-radius:4px;"
        "color:#FF8888;font-size:10px;font-weight:bold;}QPushButton:hover{background:rgba(220,30,30,0.55);}"));
    connect(stop_btn_, &QPushButton::clicked, this, &ZuvoCoderPanel::_on_stop);
    sl->addWidget(dot_);
    sl->addWidget(status_, 1);
    sl->addWidget(stop_btn_);
    root->addWidget(strip);

    // Body: task column and output column.
    auto* body = new QWidget;
    body->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* bl = new QHBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);

    auto* tasks = new QWidget;
    tasks->setObjectName(QStringLiteral("zc_tasks"));
    tasks->setFixedWidth(210);
    tasks->setStyleSheet(QStringLiteral("background:#000D18;border-right:1px solid rgba(0,100,65,0.28);"));
    auto* tl = new QVBoxLayout(tasks);
    tl->setContentsMargins(0, 6, 0, 6);
    tl->setSpacing(2);
    auto* task_title = new QLabel(QStringLiteral("  📋  TASK LIST"));
    task_title->setFixedHeight(24);
    task_title->setStyleSheet(QStringLiteral(
        "color:#00BB66;font-size:10px;font-weight:bold;background:transparent;letter-spacing:1px;"));
    tl->addWidget(task_title);
    todo_layout_ = new QVBoxLayout;
    todo_layout_->setObjectName(QStringLiteral("zc_todo_layout"));
    todo_layout_->setContentsMargins(0, 0, 0, 0);
    todo_layout_->setSpacing(1);
    tl->addLayout(todo_layout_);
    tl->addStretch(1);
    bl->addWidget(tasks);

    auto* output = new QWidget;
    output->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* ol = new QVBoxLayout(output);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->setSpacing(0);
    auto* out_title = new QLabel(QStringLiteral("  ⚡  LIVE OUTPUT"));
    out_title->setFixedHeight(24);
    out_title->setStyleSheet(QStringLiteral(
        "color:#0099CC;font-size:10px;font-weight:bold;background:#000D18;letter-spacing:1px;"
        "border-bottom:1px solid rgba(0,110,160,0.22);"));
    ol->addWidget(out_title);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("zc_scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea{background:transparent;border:none;}QScrollBar:vertical{background:#001020;width:5px;"
        "border-radius:2px;}QScrollBar::handle:vertical{background:#003344;border-radius:2px;}"));
    code_widget_ = new QWidget;
    code_widget_->setObjectName(QStringLiteral("zc_code"));
    code_widget_->setStyleSheet(QStringLiteral("background:transparent;"));
    code_vl_ = new QVBoxLayout(code_widget_);
    code_vl_->setObjectName(QStringLiteral("zc_code_layout"));
    code_vl_->setContentsMargins(2, 4, 2, 8);
    code_vl_->setSpacing(1);
    code_vl_->addStretch(1);
    scroll_->setWidget(code_widget_);
    ol->addWidget(scroll_, 1);
    bl->addWidget(output, 1);
    root->addWidget(body, 1);

    // Footer.
    auto* footer = new QWidget;
    footer->setFixedHeight(36);
    footer->setStyleSheet(QStringLiteral("background:#000D1A;border-top:1px solid rgba(0,140,90,0.20);"));
    auto* fl = new QHBoxLayout(footer);
    fl->setContentsMargins(14, 0, 14, 0);
    prog_ = plain_label(QStringLiteral("⬡  ZUVO Coder ready"));
    prog_->setObjectName(QStringLiteral("zc_prog"));
    prog_->setStyleSheet(QStringLiteral("color:#224433;font-family:Consolas;font-size:10px;background:transparent;"));
    fl->addWidget(prog_, 1);
    root->addWidget(footer);
}

void ZuvoCoderPanel::_connect_engine() {
    ZuvoCoderEngine* e = engine_.get();
    connect(e, &ZuvoCoderEngine::sig_started, this, &ZuvoCoderPanel::_on_started);
    connect(e, &ZuvoCoderEngine::sig_tool, this, &ZuvoCoderPanel::_on_tool);
    connect(e, &ZuvoCoderEngine::sig_tool_result, this, &ZuvoCoderPanel::_on_tool_result);
    connect(e, &ZuvoCoderEngine::sig_text, this, &ZuvoCoderPanel::_on_text);
    connect(e, &ZuvoCoderEngine::sig_todos, this, &ZuvoCoderPanel::_on_todos);
    connect(e, &ZuvoCoderEngine::sig_notice, this, &ZuvoCoderPanel::_on_notice);
    connect(e, &ZuvoCoderEngine::sig_code_line, this, &ZuvoCoderPanel::_on_code_line);
    connect(e, &ZuvoCoderEngine::sig_done, this, &ZuvoCoderPanel::_on_done);
    connect(e, &ZuvoCoderEngine::sig_error, this, &ZuvoCoderPanel::_on_error);
}

void ZuvoCoderPanel::_set_dot(const char* color) {
    dot_->setStyleSheet(QStringLiteral("color:") + QLatin1String(color) + QLatin1String(DOT_STYLE_END));
}

void ZuvoCoderPanel::start_task(const QString& task, const std::optional<QString>& output_dir) {
    line_count_ = 0;
    _clear_code();
    _clear_todos();
    _set_dot("#FFAA00");
    status_->setText(QStringLiteral("Starting ZUVO Coder..."));
    prog_->setText(QStringLiteral("⬡  ") + zuvo::cut_chars(task, 55) + QStringLiteral("..."));
    try {
        engine_->run(task, output_dir);
    } catch (const std::exception& e) {
        // The runner raises only when the output folder cannot be made; show it as the run's end.
        _on_error(zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    }
}

void ZuvoCoderPanel::closePanel() { engine_->stop(); }

void ZuvoCoderPanel::_clear_code() {
    while (code_vl_->count() > 1) {
        QLayoutItem* item = code_vl_->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void ZuvoCoderPanel::_clear_todos() {
    while (todo_layout_->count() > 0) {
        QLayoutItem* item = todo_layout_->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void ZuvoCoderPanel::_add_line(const QString& line) {
    if (line_count_ >= MAX_LINES) {
        if (QLayoutItem* item = code_vl_->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    } else {
        ++line_count_;
    }
    code_vl_->insertWidget(std::max(0, code_vl_->count() - 1), new CodeLine(line));
    QTimer::singleShot(10, this, [this] {
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void ZuvoCoderPanel::_on_started(const QString& prov, const QString& model) {
    _set_dot("#00FF88");
    status_->setText(QStringLiteral("Running  •  ") + prov + QStringLiteral("  •  ") + model);
    _add_line(QStringLiteral("[ZUVO CODER] Started — ") + prov + QStringLiteral(" / ") + model);
}

void ZuvoCoderPanel::_on_tool(const QString& label) {
    _add_line(QStringLiteral("  →  ") + label);
    prog_->setText(QStringLiteral("⬡  ") + zuvo::cut_chars(label, 52));
}

void ZuvoCoderPanel::_on_tool_result(const QString& summary, bool ok) {
    _add_line(QStringLiteral("    └ ") + (ok ? QStringLiteral("✔") : QStringLiteral("✗")) + QStringLiteral("  ") + summary);
}

void ZuvoCoderPanel::_on_text(const QString&) {}

void ZuvoCoderPanel::_on_todos(const QVariantList& todos) {
    _clear_todos();
    for (const QVariant& item : todos) todo_layout_->addWidget(new TodoItem(item));
}

void ZuvoCoderPanel::_on_notice(const QString& text) { _add_line(QStringLiteral("  ℹ  ") + text); }

void ZuvoCoderPanel::_on_code_line(const QString& line) { _add_line(line); }

void ZuvoCoderPanel::_on_done(const QString& summary) {
    _set_dot("#00FF66");
    status_->setText(QStringLiteral("✔  Website Complete!"));
    const QString rule(55, QChar(0x2501));
    _add_line(QString());
    _add_line(rule);
    _add_line(QStringLiteral("  ✔  ZUVO CODER — TASK COMPLETE!"));
    _add_line(rule);
    for (const QString& piece : summary.split(QLatin1Char('\n')))
        if (!zuvo::strip(piece).isEmpty()) _add_line(QStringLiteral("  ") + piece);
    prog_->setText(QStringLiteral("✔  Website ready hai!"));
    emit sig_done(summary);
}

void ZuvoCoderPanel::_on_error(const QString& msg) {
    _set_dot("#FF4444");
    status_->setText(QStringLiteral("✗  Error"));
    _add_line(QStringLiteral("[ERROR]  ") + msg);
    prog_->setText(QStringLiteral("✗  Error — check above"));
    emit sig_error(msg);
}

void ZuvoCoderPanel::_on_stop() {
    engine_->stop();
    _set_dot("#FF8800");
    status_->setText(QStringLiteral("Stopped by user"));
    _add_line(QStringLiteral("[ZUVO CODER] Stopped."));
    emit sig_close();
}

}  // namespace scribbard
#include "scribbard/moc_panel.cpp"
