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
    _engine = std::make_unique<ZuvoCoderEngine>();
    _line_count = 0;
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
    _dot = new QLabel(QStringLiteral("●"));
    _dot->setObjectName(QStringLiteral("zc_dot"));
    _set_dot("#FFAA00");
    _status = plain_label(QStringLiteral("Initializing..."));
    _status->setObjectName(QStringLiteral("zc_status"));
    _status->setStyleSheet(QStringLiteral("color:#00BB77;font-size:11px;background:transparent;"));
    _stop_btn = new QPushButton(QStringLiteral("■  Stop"));
    _stop_btn->setObjectName(QStringLiteral("zc_stop"));
    _stop_btn->setFixedSize(72, 24);
    _stop_btn->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgba(180,20,20,0.3);border:1px solid rgba(220,40,40,0.5);border-radius:4px;"
        "color:#FF8888;font-size:10px;font-weight:bold;}QPushButton:hover{background:rgba(220,30,30,0.55);}"));
    connect(_stop_btn, &QPushButton::clicked, this, &ZuvoCoderPanel::_on_stop);
    sl->addWidget(_dot);
    sl->addWidget(_status, 1);
    sl->addWidget(_stop_btn);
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
    _todo_layout = new QVBoxLayout;
    _todo_layout->setObjectName(QStringLiteral("zc_todo_layout"));
    _todo_layout->setContentsMargins(0, 0, 0, 0);
    _todo_layout->setSpacing(1);
    tl->addLayout(_todo_layout);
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
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("zc_scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral(
        "QScrollArea{background:transparent;border:none;}QScrollBar:vertical{background:#001020;width:5px;"
        "border-radius:2px;}QScrollBar::handle:vertical{background:#003344;border-radius:2px;}"));
    _code_widget = new QWidget;
    _code_widget->setObjectName(QStringLiteral("zc_code"));
    _code_widget->setStyleSheet(QStringLiteral("background:transparent;"));
    _code_vl = new QVBoxLayout(_code_widget);
    _code_vl->setObjectName(QStringLiteral("zc_code_layout"));
    _code_vl->setContentsMargins(2, 4, 2, 8);
    _code_vl->setSpacing(1);
    _code_vl->addStretch(1);
    _scroll->setWidget(_code_widget);
    ol->addWidget(_scroll, 1);
    bl->addWidget(output, 1);
    root->addWidget(body, 1);

    // Footer.
    auto* footer = new QWidget;
    footer->setFixedHeight(36);
    footer->setStyleSheet(QStringLiteral("background:#000D1A;border-top:1px solid rgba(0,140,90,0.20);"));
    auto* fl = new QHBoxLayout(footer);
    fl->setContentsMargins(14, 0, 14, 0);
    _prog = plain_label(QStringLiteral("⬡  ZUVO Coder ready"));
    _prog->setObjectName(QStringLiteral("zc_prog"));
    _prog->setStyleSheet(QStringLiteral("color:#224433;font-family:Consolas;font-size:10px;background:transparent;"));
    fl->addWidget(_prog, 1);
    root->addWidget(footer);
}

void ZuvoCoderPanel::_connect_engine() {
    ZuvoCoderEngine* e = _engine.get();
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
    _dot->setStyleSheet(QStringLiteral("color:") + QLatin1String(color) + QLatin1String(DOT_STYLE_END));
}

void ZuvoCoderPanel::start_task(const QString& task, const std::optional<QString>& output_dir) {
    _line_count = 0;
    _clear_code();
    _clear_todos();
    _set_dot("#FFAA00");
    _status->setText(QStringLiteral("Starting ZUVO Coder..."));
    _prog->setText(QStringLiteral("⬡  ") + zuvo::cut_chars(task, 55) + QStringLiteral("..."));
    try {
        _engine->run(task, output_dir);
    } catch (const std::exception& e) {
        // The runner raises only when the output folder cannot be made; show it as the run's end.
        _on_error(zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    }
}

void ZuvoCoderPanel::closePanel() { _engine->stop(); }

void ZuvoCoderPanel::_clear_code() {
    while (_code_vl->count() > 1) {
        QLayoutItem* item = _code_vl->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void ZuvoCoderPanel::_clear_todos() {
    while (_todo_layout->count() > 0) {
        QLayoutItem* item = _todo_layout->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void ZuvoCoderPanel::_add_line(const QString& line) {
    if (_line_count >= MAX_LINES) {
        if (QLayoutItem* item = _code_vl->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    } else {
        ++_line_count;
    }
    _code_vl->insertWidget(std::max(0, _code_vl->count() - 1), new CodeLine(line));
    QTimer::singleShot(10, this, [this] {
        QScrollBar* bar = _scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void ZuvoCoderPanel::_on_started(const QString& prov, const QString& model) {
    _set_dot("#00FF88");
    _status->setText(QStringLiteral("Running  •  ") + prov + QStringLiteral("  •  ") + model);
    _add_line(QStringLiteral("[ZUVO CODER] Started — ") + prov + QStringLiteral(" / ") + model);
}

void ZuvoCoderPanel::_on_tool(const QString& label) {
    _add_line(QStringLiteral("  →  ") + label);
    _prog->setText(QStringLiteral("⬡  ") + zuvo::cut_chars(label, 52));
}

void ZuvoCoderPanel::_on_tool_result(const QString& summary, bool ok) {
    _add_line(QStringLiteral("    └ ") + (ok ? QStringLiteral("✔") : QStringLiteral("✗")) + QStringLiteral("  ") + summary);
}

void ZuvoCoderPanel::_on_text(const QString&) {}

void ZuvoCoderPanel::_on_todos(const QVariantList& todos) {
    _clear_todos();
    for (const QVariant& item : todos) _todo_layout->addWidget(new TodoItem(item));
}

void ZuvoCoderPanel::_on_notice(const QString& text) { _add_line(QStringLiteral("  ℹ  ") + text); }

void ZuvoCoderPanel::_on_code_line(const QString& line) { _add_line(line); }

void ZuvoCoderPanel::_on_done(const QString& summary) {
    _set_dot("#00FF66");
    _status->setText(QStringLiteral("✔  Website Complete!"));
    const QString rule(55, QChar(0x2501));
    _add_line(QString());
    _add_line(rule);
    _add_line(QStringLiteral("  ✔  ZUVO CODER — TASK COMPLETE!"));
    _add_line(rule);
    for (const QString& piece : summary.split(QLatin1Char('\n')))
        if (!zuvo::strip(piece).isEmpty()) _add_line(QStringLiteral("  ") + piece);
    _prog->setText(QStringLiteral("✔  Website ready hai!"));
    emit sig_done(summary);
}

void ZuvoCoderPanel::_on_error(const QString& msg) {
    _set_dot("#FF4444");
    _status->setText(QStringLiteral("✗  Error"));
    _add_line(QStringLiteral("[ERROR]  ") + msg);
    _prog->setText(QStringLiteral("✗  Error — check above"));
    emit sig_error(msg);
}

void ZuvoCoderPanel::_on_stop() {
    _engine->stop();
    _set_dot("#FF8800");
    _status->setText(QStringLiteral("Stopped by user"));
    _add_line(QStringLiteral("[ZUVO CODER] Stopped."));
    emit sig_close();
}

}  // namespace scribbard
#include "scribbard/moc_panel.cpp"
