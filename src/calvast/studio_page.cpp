#include "calvast/studio_page.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "calvast/export.h"
#include "calvast/flow_layout.h"
#include "calvast/highlighter.h"
#include "calvast/store.h"
#include "calvast/web_view.h"
#include "calvast/wrap_button.h"
#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "pellhand/pellhand.h"
#include "skelda/segmented.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/clock.h"
#include "zuvo/json.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace calvast {

using skelda::css3d;
using skelda::F;
using skelda::pill;
using skelda::T;

namespace {

constexpr int WIDEST = 16777215;

const QString SCROLL_CSS = QStringLiteral(
    "QScrollArea{background:transparent;border:none;}QScrollBar:vertical{width:6px;background:transparent;}"
    "QScrollBar::handle:vertical{background:rgba(255,255,255,0.18);border-radius:3px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}");

QString name_of(const QString& path) { return QFileInfo(path).fileName(); }

QString same_path(const QString& p) { return QDir::cleanPath(QFileInfo(p).absoluteFilePath()); }

}  // namespace

// ==== frame and left panel ===================================================================

StudioPage::StudioPage(lumbrel::Bus* bus_, QWidget* parent)
    : skelda::PageBase(QStringLiteral("Website Studio"),
                       QStringLiteral("Prompt do — alag HTML/CSS/JS files banti hain, ZUVO khud padhkar fix karti hai"),
                       QStringLiteral("code")) {
    if (parent) setParent(parent);
    GIRL_FRAC = 0.14;
    GIRL_MIN = 140;
    GIRL_MAX = 190;
    bus = bus_;
    scroll->hide();
    engine = new StudioEngine(this);
    engine->runtime_checker = [this](const QString& folder, RuntimeDone cb) { runtime_check(folder, std::move(cb)); };

    ask_save_path = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export website"), proposed, QStringLiteral("Zip (*.zip)"));
    };
    ask_delete = [this](const QString& name) {
        return QMessageBox::question(this, QStringLiteral("Delete site"), name + QStringLiteral(" delete kar dun?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    open_path = [](const QString& path) { pellhand::open_path(path); };

    _reload_timer = new QTimer(this);
    _reload_timer->setSingleShot(true);
    _reload_timer->setInterval(700);
    connect(_reload_timer, &QTimer::timeout, this, &StudioPage::_reload_preview);
    _clock = new QTimer(this);
    _clock->setInterval(1000);
    connect(_clock, &QTimer::timeout, this, &StudioPage::_tick);

    auto* row = new QWidget();
    row->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* row_l = new QHBoxLayout(row);
    row_l->setContentsMargins(0, 0, 0, 0);
    row_l->setSpacing(12);
    _left_card = _build_left();
    _right_card = _build_right();
    _left_user = false;
    _compact = false;
    row_l->addWidget(_left_card, 0);
    row_l->addWidget(_right_card, 1);
    root_->addWidget(row, 1);

    connect(engine, &StudioEngine::sig_log, this, &StudioPage::_on_log);
    connect(engine, &StudioEngine::sig_step, this, &StudioPage::_on_step);
    connect(engine, &StudioEngine::sig_files, this, &StudioPage::_on_files);
    connect(engine, &StudioEngine::sig_ready, this, &StudioPage::_on_ready);
    connect(engine, &StudioEngine::sig_done, this, &StudioPage::_on_done);
    connect(engine, &StudioEngine::sig_error, this, &StudioPage::_on_error);

    auto* sc = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Return")), input);
    connect(sc, &QShortcut::activated, this, &StudioPage::_submit);

    _show_idle();
    _refresh_sites();
    _sync_buttons();
}

StudioPage::~StudioPage() = default;

QFrame* StudioPage::_build_left() {
    auto [card, lay] = skelda::make_card();
    card->setFixedWidth(340);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(8);

    tabs = new skelda::Segmented({{QStringLiteral("agent"), QStringLiteral("Agent")},
                                  {QStringLiteral("sites"), QStringLiteral("Your sites")}},
                                 QStringLiteral("agent"));
    connect(tabs, &skelda::Segmented::changed, this, &StudioPage::_left_tab);
    lay->addWidget(tabs);
    lstack = new QStackedWidget();
    lay->addWidget(lstack, 1);

    // The agent tab.
    auto* agent = new QWidget();
    auto* al = new QVBoxLayout(agent);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(8);
    hint = new QLabel(QStringLiteral(
        "Batao kaisi website chahiye. Main index.html, style.css aur script.js alag-alag banaungi, phir khud padh kar "
        "check karke fix karungi. Baad mein change maango — wahi site update hogi."));
    hint->setWordWrap(true);
    hint->setStyleSheet("color:" + T["muted"] + ";" + F(400, 12));

    starters = new QWidget();
    auto* sl = new QVBoxLayout(starters);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(5);
    for (const QString& brief : STARTERS) {
        auto* b = new WrapButton(QString(brief).replace('&', QStringLiteral("&&")));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(css3d(QStringLiteral("QPushButton"), QStringLiteral("ghost"), 10, F(400, 11),
                               QStringLiteral("#D9D6DE"), QStringLiteral("text-align:left;padding:7px 10px;")));
        connect(b, &QPushButton::clicked, this, [this, brief] { input->setPlainText(brief); });
        sl->addWidget(b);
    }
    // Hint and starters scroll on their own when the card is short; the briefs wrap.
    intro = new QScrollArea();
    intro->setWidgetResizable(true);
    intro->setFrameShape(QFrame::NoFrame);
    intro->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intro->setStyleSheet(SCROLL_CSS);
    auto* intro_in = new QWidget();
    intro_in->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* il = new QVBoxLayout(intro_in);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(8);
    il->addWidget(hint);
    il->addWidget(starters);
    il->addStretch(1);
    intro->setWidget(intro_in);
    // Both areas take what the card has left: their content never asks the card to grow.
    intro->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    al->addWidget(intro, 1);

    msg_scroll = new QScrollArea();
    msg_scroll->setWidgetResizable(true);
    msg_scroll->setFrameShape(QFrame::NoFrame);
    msg_scroll->setStyleSheet(SCROLL_CSS);
    msg_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    msg_scroll->hide();  // shown with the first message
    auto* inner = new QWidget();
    inner->setStyleSheet(QStringLiteral("background:transparent;"));
    msgs = new QVBoxLayout(inner);
    msgs->setSpacing(6);
    msgs->setAlignment(Qt::AlignTop);
    msg_scroll->setWidget(inner);
    // A view at the bottom stays there when bubbles re-wrap (say, once the scroll bar shows).
    QScrollBar* vbar = msg_scroll->verticalScrollBar();
    connect(vbar, &QScrollBar::valueChanged, this, [this, vbar](int v) { at_bottom_ = v == vbar->maximum(); });
    connect(vbar, &QScrollBar::rangeChanged, this, [this, vbar](int, int max) {
        if (at_bottom_) vbar->setValue(max);
    });
    al->addWidget(msg_scroll, 1);

    prog = new QFrame();
    prog->setStyleSheet(QStringLiteral(
        "QFrame{background:rgba(255,255,255,0.04);border:1px solid rgba(255,255,255,0.08);border-radius:10px;}"
        "QLabel{border:none;}"));
    auto* pl = new QVBoxLayout(prog);
    pl->setContentsMargins(10, 8, 10, 8);
    pl->setSpacing(3);
    prog_title = new QLabel(QStringLiteral("Building your site"));
    prog_title->setStyleSheet("color:#fff;" + F(600, 12));
    pl->addWidget(prog_title);
    for (int i = 0; i < STEPS.size(); ++i) {
        auto* l = new QLabel();
        l->setStyleSheet(F(400, 11));
        pl->addWidget(l);
        step_lbls.push_back(l);
    }
    al->addWidget(prog);
    prog->hide();

    editing = new QLabel();
    editing->setStyleSheet("color:" + T["muted"] + ";" + F(400, 11));
    al->addWidget(editing);

    input = new QPlainTextEdit();
    input->setFixedHeight(84);
    input->setPlaceholderText(QStringLiteral(
        "Kaisi website? (jaise: dark portfolio for a photographer)\nYa change: 'navbar sticky karo'"));
    input->setStyleSheet(
        "QPlainTextEdit{background:rgba(255,255,255,0.05);color:#fff;border:1px solid rgba(255,255,255,0.14);"
        "border-radius:10px;padding:8px;" +
        F(400, 13) + "}QPlainTextEdit:focus{border:1px solid " + T["red"] + ";}");
    al->addWidget(input);

    auto* bl = new QHBoxLayout();
    bl->setSpacing(8);
    btn_go = pill(QStringLiteral("Build"), QStringLiteral("sparkle"), QStringLiteral("primary"), 38);
    btn_stop = pill(QStringLiteral("Stop"), QStringLiteral("x"), QStringLiteral("danger"), 38);
    btn_new = pill(QStringLiteral("New"), QStringLiteral("plus"), QStringLiteral("ghost"), 38);
    btn_new->setToolTip(QStringLiteral("New"));
    bl->addWidget(btn_go, 1);
    bl->addWidget(btn_stop);
    bl->addWidget(btn_new);
    connect(btn_go, &QPushButton::clicked, this, [this] { _submit(); });
    connect(btn_stop, &QPushButton::clicked, this, [this] { _stop(); });
    connect(btn_new, &QPushButton::clicked, this, [this] { _new_site(); });
    al->addLayout(bl);
    lstack->addWidget(agent);

    // The sites tab.
    auto* st = new QWidget();
    auto* stl = new QVBoxLayout(st);
    stl->setContentsMargins(0, 0, 0, 0);
    stl->setSpacing(8);
    sites = new QListWidget();
    sites->setStyleSheet(
        "QListWidget{background:rgba(255,255,255,0.03);color:#EDEBF0;border:1px solid rgba(255,255,255,0.08);"
        "border-radius:10px;" +
        F(400, 12) +
        "outline:0;}QListWidget::item{padding:8px;border-radius:6px;}"
        "QListWidget::item:selected{background:rgba(255,46,67,0.28);}");
    connect(sites, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { _open_site(it->data(Qt::UserRole).toString()); });
    stl->addWidget(sites, 1);
    auto* sb = new QHBoxLayout();
    sb->setSpacing(6);
    auto* b_o = pill(QStringLiteral("Open"), QStringLiteral("external"), QStringLiteral("primary"), 34);
    auto* b_d = pill(QStringLiteral("Delete"), QStringLiteral("trash"), QStringLiteral("danger"), 34);
    auto* b_f = b_site_dir = pill(QStringLiteral("Folder"), QStringLiteral("folder"), QStringLiteral("ghost"), 34);
    b_f->setToolTip(QStringLiteral("Folder"));
    connect(b_o, &QPushButton::clicked, this, [this] { _open_selected(); });
    connect(b_d, &QPushButton::clicked, this, [this] { _delete_selected(); });
    connect(b_f, &QPushButton::clicked, this, [this] { _folder(_selected_dir()); });
    sb->addWidget(b_o);
    sb->addWidget(b_d);
    sb->addWidget(b_f);
    stl->addLayout(sb);
    lstack->addWidget(st);
    return card;
}

bool StudioPage::is_working() const { return engine->working; }

void StudioPage::runtime_check(const QString& folder, RuntimeDone cb) {
    calvast::runtime_check(this, folder, std::move(cb), runtime_timing);
}

// ==== sites list ==============================================================================

void StudioPage::_left_tab(const QString& k) {
    tabs->set_current(k);
    lstack->setCurrentIndex(k == "agent" ? 0 : 1);
    if (k == "sites") _refresh_sites();
}

void StudioPage::_refresh_sites() {
    _rows = list_projects();
    sites->clear();
    for (const ProjectEntry& e : _rows) {
        auto* it = new QListWidgetItem(site_row_text(e));
        it->setData(Qt::UserRole, e.dir);
        sites->addItem(it);
    }
    for (auto& [key, b] : tabs->_btns)
        if (key == "sites") b->setText(QStringLiteral("Your sites (%1)").arg(_rows.size()));
}

QString StudioPage::_selected_dir() const {
    const QListWidgetItem* it = sites->currentItem();
    return it ? it->data(Qt::UserRole).toString() : QString();
}

void StudioPage::_open_selected() {
    const QString d = _selected_dir();
    if (!d.isEmpty()) _open_site(d);
}

void StudioPage::_open_site(const QString& d) {
    if (engine->working || d.isEmpty()) return;
    project = d;
    _site_shown = false;
    _left_tab(QStringLiteral("agent"));
    starters->hide();
    hint->hide();
    intro->hide();
    _show_site();
    _refresh_code();
    _set_editing();
    _sync_buttons();
    _update_status();
    _msg(QStringLiteral("agent"), "'" + name_of(d) +
                                      "' khul gayi. Neeche change likho — main files padhkar sirf wahi part edit karungi.");
}

void StudioPage::_delete_selected() {
    const QString d = _selected_dir();
    if (d.isEmpty()) return;
    if (!ask_delete || !ask_delete(name_of(d))) return;
    // Only a real folder directly under the studio root goes; links are removed, never followed.
    remove_project(d);
    if (!project.isEmpty() && same_path(project) == same_path(d)) {
        project.clear();
        _show_idle();
    }
    _refresh_sites();
    _set_editing();
    _sync_buttons();
}

// ==== code view and site actions ===============================================================

void StudioPage::_refresh_code() {
    const QStringList files = project.isEmpty() ? QStringList() : project_files(project);
    QStringList names;
    for (const QString& f : files) names << name_of(f);
    QStringList shown;
    for (int i = 0; i < file_row->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(file_row->itemAt(i)->widget())) shown << b->text();
    if (names != shown) {
        while (QLayoutItem* item = file_row->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        for (const QString& f : files) {
            auto* b = new QPushButton(name_of(f));
            b->setCursor(Qt::PointingHandCursor);
            b->setFixedHeight(30);
            connect(b, &QPushButton::clicked, this, [this, f] { _show_file(f); });
            file_row->addWidget(b);
        }
        file_row->addStretch(1);
    }
    if (!files.isEmpty() && !files.contains(_cur_file)) _cur_file = files.first();
    if (!_cur_file.isEmpty() && files.contains(_cur_file))
        _show_file(_cur_file);
    else if (files.isEmpty())
        code->setPlainText(QString());
}

void StudioPage::_show_file(const QString& p) {
    _cur_file = p;
    const QString text = _read(p, 300000);
    const int pos = code->verticalScrollBar()->value();
    const QString suf = QFileInfo(p).suffix().toLower();
    hl->set_lang(suf == "html" ? QStringLiteral("html") : suf == "css" ? QStringLiteral("css")
                 : suf == "js" ? QStringLiteral("js") : QStringLiteral("none"));
    code->setPlainText(text);
    code->verticalScrollBar()->setValue(pos);
    const QString name = name_of(p);
    for (int i = 0; i < file_row->count(); ++i) {
        QWidget* w = file_row->itemAt(i)->widget();
        auto* b = qobject_cast<QPushButton*>(w);
        if (!b) continue;
        b->setStyleSheet(css3d(QStringLiteral("QPushButton"), b->text() == name ? QStringLiteral("active") : QStringLiteral("ghost"),
                               8, F(500, 11), QStringLiteral("#fff"), QStringLiteral("padding:0 12px;")));
    }
}

void StudioPage::_copy_code() {
    QApplication::clipboard()->setText(code->toPlainText());
    emit bus->toast(QStringLiteral("✓ Code copy hua"));
}

void StudioPage::_open_browser() {
    if (_has_index()) {
        open_path(_index());
        return;
    }
    emit bus->toast(QStringLiteral("✗ Pehle koi site banao"));
}

void StudioPage::_folder(const QString& d) {
    if (!d.isEmpty()) open_path(d);
}

void StudioPage::_export() {
    if (project.isEmpty()) {
        emit bus->toast(QStringLiteral("✗ Pehle koi site banao"));
        return;
    }
    const QString proposed = QDir(QDir::home().filePath(QStringLiteral("Desktop"))).filePath(name_of(project) + ".zip");
    const QString path = ask_save_path ? ask_save_path(proposed) : QString();
    if (path.isEmpty()) return;
    QString err;
    // Written under a temporary name and renamed on success: a failure leaves the old file.
    if (export_site(project, path, &err))
        emit bus->toast(QStringLiteral("✓ Exported: ") + name_of(path));
    else
        emit bus->toast(QStringLiteral("✗ Export fail: ") + err);
}

void StudioPage::_deploy() {
    if (project.isEmpty()) {
        emit bus->toast(QStringLiteral("✗ Pehle koi site banao"));
        return;
    }
    emit bus->deploy_site(project);
}

// ==== preview pane =============================================================================

QFrame* StudioPage::_build_right() {
    auto [card, lay] = skelda::make_card();
    lay->setContentsMargins(12, 10, 12, 12);
    lay->setSpacing(8);
    auto* bar = new FlowLayout(nullptr, 8, 8);

    view_seg = new skelda::Segmented({{QStringLiteral("preview"), QStringLiteral("Preview")},
                                      {QStringLiteral("code"), QStringLiteral("Code")}},
                                     QStringLiteral("preview"));
    dev_seg = new skelda::Segmented({{QStringLiteral("desktop"), QStringLiteral("Desktop")},
                                     {QStringLiteral("tablet"), QStringLiteral("Tablet")},
                                     {QStringLiteral("mobile"), QStringLiteral("Phone")}},
                                    QStringLiteral("desktop"));
    fx_seg = new skelda::Segmented({{QStringLiteral("lite"), QStringLiteral("Smooth")},
                                    {QStringLiteral("full"), QStringLiteral("Full FX")}},
                                   QStringLiteral("lite"));
    connect(view_seg, &skelda::Segmented::changed, this, &StudioPage::_set_view);
    connect(dev_seg, &skelda::Segmented::changed, this, &StudioPage::_set_device);
    connect(fx_seg, &skelda::Segmented::changed, this, &StudioPage::_set_fx);
    fx_seg->setToolTip(QStringLiteral(
        "Smooth = preview me heavy blur/shadow/animation halke (scroll fast). Full FX = poora look (dheema ho sakta hai)"));

    b_panel = pill(QString(), QStringLiteral("chat"), QStringLiteral("ghost"), 34);
    b_panel->setFixedWidth(46);
    b_panel->setToolTip(QStringLiteral("Agent / sites panel dikhao ya chhupao"));
    connect(b_panel, &QPushButton::clicked, this, [this] { _toggle_left(); });
    b_more = _make_more();
    b_more->hide();
    bar->addWidget(b_panel);
    bar->addWidget(view_seg);
    bar->addWidget(dev_seg);
    bar->addWidget(fx_seg);
    bar->addWidget(b_more);

    auto action = [](const char* text, const char* icon, const char* kind) {
        auto* b = pill(QString::fromUtf8(text), QString::fromUtf8(icon), QString::fromUtf8(kind), 34);
        b->setToolTip(QString::fromUtf8(text));
        return b;
    };
    b_copy = action("Copy", "file", "ghost");
    b_zip = action("Export", "download", "ghost");
    b_open = action("Browser", "external", "primary");
    b_dir = pill(QString(), QStringLiteral("folder"), QStringLiteral("ghost"), 34);
    b_dir->setFixedWidth(46);
    b_dir->setToolTip(QStringLiteral("Folder kholo"));
    b_dep = action("Deploy", "globe", "ghost");
    connect(b_copy, &QPushButton::clicked, this, [this] { _copy_code(); });
    connect(b_zip, &QPushButton::clicked, this, [this] { _export(); });
    connect(b_open, &QPushButton::clicked, this, [this] { _open_browser(); });
    connect(b_dir, &QPushButton::clicked, this, [this] { _folder(project); });
    connect(b_dep, &QPushButton::clicked, this, [this] { _deploy(); });
    for (QPushButton* b : {b_copy, b_zip, b_dep, b_dir, b_open}) bar->addWidget(b);
    _action_texts = {{b_copy, QStringLiteral("Copy")}, {b_zip, QStringLiteral("Export")},
                     {b_dep, QStringLiteral("Deploy")}, {b_open, QStringLiteral("Browser")}};
    for (auto& [b, label] : _action_texts) b->setToolTip(label);

    lay->addLayout(bar);
    rstack = new QStackedWidget();
    lay->addWidget(rstack, 1);

    auto* pv = new QWidget();
    pv->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.35);border-radius:10px;"));
    pv_l = new QHBoxLayout(pv);
    pv_l->setContentsMargins(0, 0, 0, 0);
    pv_l->addStretch(1);
    web_later_ = webengine_enabled();
    if (!web_later_) {
        auto* note = new QLabel(QStringLiteral(
            "Live preview ke liye Qt WebEngine chahiye.\n   sudo apt install libqt5webenginewidgets5 qtwebengine5-dev"
            "\n\nTab tak 'Browser' button se site dekho."));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        note->setStyleSheet("color:" + T["muted"] + ";" + F(400, 13));
        pv_l->addWidget(note, 100);
    }
    pv_l->addStretch(1);
    rstack->addWidget(pv);

    auto* cp = new QWidget();
    auto* cl = new QVBoxLayout(cp);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(6);
    file_row = new QHBoxLayout();
    file_row->setSpacing(6);
    cl->addLayout(file_row);
    code = new QPlainTextEdit();
    code->setReadOnly(true);
    code->setLineWrapMode(QPlainTextEdit::NoWrap);
    code->setFont(QFont(QStringLiteral("Consolas"), 10));
    code->setStyleSheet(QStringLiteral(
        "QPlainTextEdit{background:rgba(0,0,0,0.4);color:#E8E6EC;border:1px solid rgba(255,255,255,0.08);"
        "border-radius:10px;padding:8px;}"));
    cl->addWidget(code, 1);
    hl = new CodeHighlighter(code->document());
    rstack->addWidget(cp);

    status = new QLabel();
    status->setStyleSheet("color:" + T["muted"] + ";" + F(400, 11));
    lay->addWidget(status);
    return card;
}

void StudioPage::_make_web() {
    if (web || !web_later_) return;
    web_later_ = false;
    web = new_preview_view(nullptr);
    if (!web) return;
    if (const WebViewOps* ops = web_view_ops()) {
        web->setStyleSheet(QStringLiteral("background:#05030a;border-radius:10px;"));
        ops->smooth_scrolling(web);
        ops->on_load_finished(web, this, [this](bool ok) {
            if (ok && hud_loading_ && !_site_shown) {
                hud_loading_ = false;
                const QStringList lines = hud_backlog_;
                hud_backlog_.clear();
                for (const QString& l : lines) _run_js(l);
            }
            _apply_fx(ok);
        });
        pv_l->insertWidget(1, web, 100);
    }
    _set_device(_device);
    // What the preview was asked to hold while it had no view.
    if (_site_shown) {
        _site_shown = false;
        _show_site();
    } else if (hud_loading_) {
        _set_web_html(HUD_HTML);
    } else {
        _set_web_html(IDLE_HTML);
    }
}

void StudioPage::showEvent(QShowEvent* e) {
    _make_web();
    skelda::PageBase::showEvent(e);
}

void StudioPage::resizeEvent(QResizeEvent* e) {
    skelda::PageBase::resizeEvent(e);
    _responsive();
}

void StudioPage::_responsive() {
    if (!_left_card || _action_texts.empty()) return;
    const int w = width();
    if (!_left_user) _left_card->setVisible(w >= 820);
    _left_card->setFixedWidth(w < 1000 ? 300 : 340);
    // The narrow card keeps its button rows on one line: New and Folder show their icons alone.
    for (auto [b, label] : {std::pair{btn_new, QStringLiteral("New")}, std::pair{b_site_dir, QStringLiteral("Folder")}}) {
        b->setText(w < 1000 ? QString() : QStringLiteral("  ") + label);
        if (w < 1000) {
            b->setFixedWidth(46);
        } else {
            b->setMinimumWidth(0);
            b->setMaximumWidth(WIDEST);
        }
    }
    const int gw = _gw > 0 ? _gw : 190;
    const int avail = w - gw - 24;
    const int used = _left_card->isVisibleTo(this) ? _left_card->width() + 12 : 0;
    const bool compact = (avail - used) < 560;
    if (compact == _compact) return;
    _compact = compact;
    dev_seg->setVisible(!compact);
    fx_seg->setVisible(!compact);
    b_more->setVisible(compact);
    for (auto& [b, label] : _action_texts) {
        if (compact && b != b_open) {
            b->setText(QString());
            b->setFixedWidth(46);
        } else {
            b->setText(QStringLiteral("  ") + label);
            b->setMinimumWidth(0);
            b->setMaximumWidth(WIDEST);
        }
    }
}

void StudioPage::_toggle_left() {
    _left_user = true;
    _left_card->setVisible(!_left_card->isVisibleTo(this));
    _responsive();
}

void StudioPage::_set_device(const QString& k) {
    _device = k;
    dev_seg->set_current(k);
    if (!web) return;
    const int width = k == "tablet" ? 820 : k == "mobile" ? 390 : WIDEST;
    web->setMaximumWidth(width);
    pv_l->setStretch(1, k == "desktop" ? 100 : 0);
    web->setMinimumWidth(k == "desktop" ? 0 : width);
}

void StudioPage::_set_fx(const QString& k) {
    fx = k;
    fx_seg->set_current(k);
    _reload_preview();
}

void StudioPage::_set_view(const QString& k) {
    view_seg->set_current(k);
    rstack->setCurrentIndex(k == "preview" ? 0 : 1);
    if (k == "code") _refresh_code();
}

void StudioPage::_apply_fx(bool ok) {
    if (ok && web && _site_shown && fx == "lite") _run_js(LITE_JS);
}

// ==== build flow ==============================================================================

bool StudioPage::start_build(const QString& prompt) {
    if (engine->working) return false;
    tabs->set_current(QStringLiteral("agent"));
    lstack->setCurrentIndex(0);
    project.clear();
    input->setPlainText(prompt);
    _submit();
    return true;
}

void StudioPage::_submit() {
    const QString brief = zuvo::strip(input->toPlainText());
    if (brief.isEmpty() || engine->working) return;
    if (!engine->available()) {
        _msg(QStringLiteral("error"),
             QStringLiteral("ZUVO Coder (node) available nahi. zuvo_coder/ mein 'npm install && npm run build' chalao."));
        return;
    }
    input->clear();
    starters->hide();
    hint->hide();
    intro->hide();
    _msg(QStringLiteral("user"), brief);
    _t0 = zuvo::clock().wall();
    _steps_done = -1;
    _site_shown = false;
    if (_has_index()) {
        engine->refine(project, brief);
        _site_shown = true;
    } else {
        try {
            project = engine->build(brief);
        } catch (const std::exception& e) {
            // No folder, no job: say why and stay idle.
            _msg(QStringLiteral("error"), QStringLiteral("Project folder nahi ban saka: ") +
                                              zuvo::scrub_secrets(QString::fromUtf8(e.what())));
            _sync_buttons();
            return;
        }
        if (engine->working) _show_hud();
    }
    if (!engine->working) {
        // The bridge refused the run on the spot (say, no Node.js): the error is already in
        // the chat and the preview settled, so no progress box or clock for a job that never ran.
        _sync_buttons();
        _set_editing();
        return;
    }
    prog_title->setText(engine->mode == "refine" ? QStringLiteral("Updating your site") : QStringLiteral("Building your site"));
    prog->show();
    _on_step(0);
    _clock->start();
    _sync_buttons();
    _set_editing();
}

void StudioPage::_stop() {
    engine->cancel();
    const bool gone = !project.isEmpty() && !QFileInfo(project).exists();  // stopped before any file
    if (gone) project.clear();
    _clock->stop();
    prog->hide();
    _msg(QStringLiteral("agent"), QStringLiteral("Roka gaya."));
    _sync_buttons();
    if (gone) _set_editing();
}

void StudioPage::_new_site() {
    if (engine->working) return;
    project.clear();
    starters->show();
    hint->show();
    intro->show();
    _clear_msgs();
    _show_idle();
    _set_editing();
    _sync_buttons();
    code->setPlainText(QString());
}

void StudioPage::_on_log(const QString& text) {
    if (!_has_preview() || _site_shown) return;
    const QString js = "window.__log && __log(" +
                       zuvo::qs(zuvo::json_dumps(zuvo::Json(zuvo::u8(zuvo::cut_chars(text, 120))))) + ")";
    if (hud_loading_) {
        // The HUD defines its log function once loaded; hold the lines until then.
        hud_backlog_ << js;
        while (hud_backlog_.size() > 9) hud_backlog_.removeFirst();
        return;
    }
    _run_js(js);
}

void StudioPage::_on_step(int i) {
    _steps_done = std::max(_steps_done, i);
    for (int k = 0; k < int(step_lbls.size()); ++k) {
        QLabel* l = step_lbls[size_t(k)];
        if (k < _steps_done) {
            l->setText(QStringLiteral("✓  ") + STEPS[k]);
            l->setStyleSheet("color:#fff;" + F(400, 11));
        } else if (k == _steps_done) {
            l->setText(QStringLiteral("◐  ") + STEPS[k]);
            l->setStyleSheet("color:" + T["red"] + ";" + F(600, 11));
        } else {
            l->setText(QStringLiteral("○  ") + STEPS[k]);
            l->setStyleSheet("color:" + T["dim"] + ";" + F(400, 11));
        }
    }
}

void StudioPage::_on_files() {
    _refresh_code();
    _reload_timer->start();
    _update_status();
}

void StudioPage::_on_ready(const QString&) {
    _show_site();
    _refresh_code();
}

void StudioPage::_on_done(const QString& folder, const QString& summary) {
    _clock->stop();
    prog->hide();
    _on_step(5);
    project = folder;
    _show_site();
    _refresh_code();
    _refresh_sites();
    QString s = summary.isEmpty() ? QStringLiteral("Done.") : summary;
    s = zuvo::cut_chars(zuvo::strip(s.remove(QStringLiteral("DONE:"))), 600);
    // Checks that still fail after the last fix round are told, one warning line each.
    const QStringList left = engine->working ? QStringList() : engine->issues_left;
    QStringList warnings;
    for (const QString& issue : left) warnings << QStringLiteral("⚠️ ") + zuvo::cut_chars(issue, 200);
    if (!warnings.isEmpty()) s += QStringLiteral("\n\n") + warnings.join(QLatin1Char('\n'));
    _msg(QStringLiteral("agent"), s + QStringLiteral("\n\n📁 ") + name_of(folder));
    _sync_buttons();
    _set_editing();
    _update_status();
    const QString toast = left.isEmpty() ? QStringLiteral("✓ Website ready: ")
                                         : QStringLiteral("⚠️ Website ready, par %1 check fail: ").arg(left.size());
    emit bus->toast(toast + name_of(folder));
}

void StudioPage::_on_error(const QString& msg) {
    _clock->stop();
    prog->hide();
    const bool gone = !project.isEmpty() && !QFileInfo(project).exists();  // a new site that never got a file
    if (gone) project.clear();
    _msg(QStringLiteral("error"), zuvo::cut_chars(msg, 400));
    _sync_buttons();
    if (gone) _set_editing();
    if (_has_index())
        _show_site();
    else
        _show_idle();
}

void StudioPage::_tick() {
    const int secs = int(zuvo::clock().wall() - _t0);
    const int n = project.isEmpty() ? 0 : int(project_files(project).size());
    prog_title->setText((engine->mode == "refine" ? QStringLiteral("Updating") : QStringLiteral("Building")) +
                        QStringLiteral(" your site · %1s · %2 files").arg(secs).arg(n));
}

void StudioPage::_show_hud() {
    _site_shown = false;
    if (!_has_preview()) return;
    hud_loading_ = true;
    hud_backlog_.clear();
    _set_web_html(HUD_HTML);
}

void StudioPage::_show_idle() {
    _site_shown = false;
    hud_loading_ = false;
    if (_has_preview()) _set_web_html(IDLE_HTML);
}

void StudioPage::_show_site() {
    if (!_has_preview() || !_has_index()) return;
    _site_shown = true;
    hud_loading_ = false;
    if (web) web_view_ops()->load(web, QUrl::fromLocalFile(_index()));
}

void StudioPage::_reload_preview() {
    if (!web || !_site_shown || !_has_index()) return;
    web_view_ops()->load(web, QUrl::fromLocalFile(_index()));
}

QPushButton* StudioPage::_make_more() {
    auto* b = pill(QString(), QStringLiteral("sliders"), QStringLiteral("ghost"), 34);
    b->setFixedWidth(46);
    b->setToolTip(QStringLiteral("Device preview aur effects"));
    b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton::menu-indicator{image:none;width:0;}"));
    auto* m = new QMenu(b);
    m->setStyleSheet(QStringLiteral(
        "QMenu{background:#15121A;color:#EDEBF0;border:1px solid rgba(255,46,67,0.5);border-radius:10px;padding:6px;}"
        "QMenu::item{padding:8px 18px;border-radius:6px;}QMenu::item:selected{background:rgba(255,46,67,0.28);}"
        "QMenu::separator{height:1px;background:rgba(255,255,255,0.1);margin:4px 8px;}"));
    m->addAction(QStringLiteral("Desktop preview"), this, [this] { _set_device(QStringLiteral("desktop")); });
    m->addAction(QStringLiteral("Tablet preview"), this, [this] { _set_device(QStringLiteral("tablet")); });
    m->addAction(QStringLiteral("Phone preview"), this, [this] { _set_device(QStringLiteral("mobile")); });
    m->addSeparator();
    m->addAction(QStringLiteral("Smooth effects"), this, [this] { _set_fx(QStringLiteral("lite")); });
    m->addAction(QStringLiteral("Full FX"), this, [this] { _set_fx(QStringLiteral("full")); });
    b->setMenu(m);
    return b;
}

bool StudioPage::_has_index() const { return !project.isEmpty() && QFileInfo(_index()).isFile(); }

QString StudioPage::_index() const { return QDir(project).filePath(QStringLiteral("index.html")); }

void StudioPage::_set_web_html(const QString& html) {
    if (web) web_view_ops()->set_html(web, html, QUrl(QStringLiteral("about:blank")));
}

void StudioPage::_run_js(const QString& js) {
    if (web) web_view_ops()->run_js(web, js);
}

// ==== chat panel and state keepers =============================================================

QString StudioPage::_md(const QString& text) {
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    static const QRegularExpression tick(QStringLiteral("`([^`]+)`"));
    static const QRegularExpression hashes(QStringLiteral("^#+"));
    const QString esc = text.toHtmlEscaped().replace('\'', QStringLiteral("&#x27;"));
    QStringList out;
    for (const QString& line : esc.split('\n')) {
        const QString s = zuvo::strip(line);
        QString l;
        if (s.startsWith('#'))
            l = "<b style='color:#fff'>" + zuvo::strip(QString(s).remove(hashes)) + "</b>";
        else if (s.startsWith(QLatin1String("- ")) || s.startsWith(QLatin1String("* ")))
            l = "&bull; " + s.mid(2);
        else
            l = line;
        l.replace(bold, QStringLiteral("<b>\\1</b>"));
        l.replace(tick, QStringLiteral("<code style='color:#FF9AA6'>\\1</code>"));
        out << l;
    }
    return out.join(QStringLiteral("<br>"));
}

void StudioPage::_msg(const QString& role, const QString& text) {
    static const QString agent_css = QStringLiteral(
        "background:rgba(255,255,255,0.05);border:1px solid rgba(255,255,255,0.08);border-radius:10px;"
        "padding:8px 10px;color:#EDEBF0;");
    auto* l = new QLabel();
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QString css = agent_css;
    if (role == "agent") {
        l->setTextFormat(Qt::RichText);
        l->setText(_md(text));
    } else {
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        if (role == "user")
            css = QStringLiteral("background:rgba(255,46,67,0.18);border:1px solid rgba(255,46,67,0.4);border-radius:10px;"
                                 "padding:8px 10px;color:#fff;");
        else if (role == "error")
            css = QStringLiteral("background:rgba(255,46,67,0.10);border:1px solid rgba(255,46,67,0.4);border-radius:10px;"
                                 "padding:8px 10px;color:#FF9AA6;");
    }
    l->setStyleSheet(css + F(400, 12));
    msgs->addWidget(l);
    msg_scroll->show();
    QTimer::singleShot(30, msg_scroll, [this] {
        msg_scroll->verticalScrollBar()->setValue(msg_scroll->verticalScrollBar()->maximum());
    });
}

void StudioPage::_clear_msgs() {
    while (msgs->count() > 0) {
        QLayoutItem* item = msgs->takeAt(0);
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    msg_scroll->hide();
}

std::vector<QLabel*> StudioPage::messages() const {
    std::vector<QLabel*> out;
    for (int i = 0; i < msgs->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(msgs->itemAt(i)->widget())) out.push_back(l);
    return out;
}

void StudioPage::_set_editing() {
    editing->setText(project.isEmpty() ? QString() : QStringLiteral("✎ Editing: ") + name_of(project));
}

void StudioPage::_sync_buttons() {
    const bool working = engine->working;
    const bool open = !project.isEmpty();
    btn_go->setText(_has_index() ? QStringLiteral("  Update") : QStringLiteral("  Build"));
    btn_go->setEnabled(!working);
    btn_stop->setVisible(working);
    btn_new->setEnabled(!working);
    input->setEnabled(!working);
    for (QPushButton* b : {b_copy, b_zip, b_open, b_dir, b_dep}) b->setEnabled(open && !working);
}

void StudioPage::_update_status() {
    if (project.isEmpty()) {
        status->setText(QString());
        return;
    }
    const QStringList files = project_files(project);
    qint64 bytes = 0;
    for (const QString& f : files) {
        const QFileInfo fi(f);
        if (fi.exists()) bytes += fi.size();
    }
    status->setText(QStringLiteral("%1  ·  %2 files  ·  %3 KB")
                        .arg(project, QString::number(files.size()), QString::number(bytes / 1024)));
}

void StudioPage::on_show() {
    _refresh_sites();
    _sync_buttons();
}

}  // namespace calvast
#include "calvast/moc_studio_page.cpp"
