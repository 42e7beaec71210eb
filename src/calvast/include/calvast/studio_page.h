#pragma once
// The code studio page: agent chat and sites list on the left, live preview and code view on
// the right, and the build flow that drives the studio engine.
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "calvast/engine.h"
#include "calvast/runtime_check.h"
#include "calvast/store.h"
#include "skelda/page_base.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace lumbrel {
class Bus;
}
namespace skelda {
class Segmented;
}

namespace calvast {

class CodeHighlighter;
class FlowLayout;

extern const QStringList STARTERS;
extern const QStringList STEPS;
extern const QString HUD_HTML;
extern const QString IDLE_HTML;
extern const QString LITE_JS;

class StudioPage : public skelda::PageBase {
    Q_OBJECT
public:
    explicit StudioPage(lumbrel::Bus* bus, QWidget* parent = nullptr);
    ~StudioPage() override;

    // ---- for the main window --------------------------------------------------------------
    bool is_working() const;
    // False while a job runs. Otherwise a new site from `prompt` (the page may still refuse
    // it: empty, or no coding agent) and true.
    bool start_build(const QString& prompt);

    lumbrel::Bus* bus = nullptr;
    StudioEngine* engine = nullptr;
    QPlainTextEdit* input = nullptr;

    // ---- state ----------------------------------------------------------------------------
    QString project;  // open project folder; empty when none
    QString _device = QStringLiteral("desktop");
    QString fx = QStringLiteral("lite");
    double _t0 = 0;
    int _steps_done = -1;
    bool _site_shown = false;
    QString _cur_file;
    bool _left_user = false;
    bool _compact = false;
    std::vector<ProjectEntry> _rows;
    RuntimeTiming runtime_timing;

    // Seams for dialogs and the desktop; tests replace them.
    std::function<QString(const QString& proposed)> ask_save_path;  // "" when cancelled
    std::function<bool(const QString& folder_name)> ask_delete;
    std::function<void(const QString& path)> open_path;

    // ---- widgets --------------------------------------------------------------------------
    QTimer* _reload_timer = nullptr;
    QTimer* _clock = nullptr;
    QFrame* _left_card = nullptr;
    QFrame* _right_card = nullptr;

    skelda::Segmented* tabs = nullptr;
    QStackedWidget* lstack = nullptr;
    QLabel* hint = nullptr;
    QWidget* starters = nullptr;
    QScrollArea* intro = nullptr;  // scrolls hint and starters
    QVBoxLayout* msgs = nullptr;
    QScrollArea* msg_scroll = nullptr;
    QFrame* prog = nullptr;
    QLabel* prog_title = nullptr;
    std::vector<QLabel*> step_lbls;
    QLabel* editing = nullptr;
    QPushButton* btn_go = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_new = nullptr;
    QListWidget* sites = nullptr;
    QPushButton* b_site_dir = nullptr;  // the sites tab's Folder button

    skelda::Segmented* view_seg = nullptr;
    skelda::Segmented* dev_seg = nullptr;
    skelda::Segmented* fx_seg = nullptr;
    QPushButton* b_panel = nullptr;
    QPushButton* b_more = nullptr;
    QPushButton* b_copy = nullptr;
    QPushButton* b_zip = nullptr;
    QPushButton* b_dep = nullptr;
    QPushButton* b_dir = nullptr;
    QPushButton* b_open = nullptr;
    std::vector<std::pair<QPushButton*, QString>> _action_texts;
    QStackedWidget* rstack = nullptr;
    QHBoxLayout* pv_l = nullptr;
    // The preview's browser view; nullptr without the web engine, and until the page is first
    // shown (the engine's processes start with the first view).
    QWidget* web = nullptr;
    QHBoxLayout* file_row = nullptr;
    QPlainTextEdit* code = nullptr;
    CodeHighlighter* hl = nullptr;
    QLabel* status = nullptr;

    // ---- operations -----------------------------------------------------------------------
    void runtime_check(const QString& folder, RuntimeDone cb);

    // left panel and sites list
    void _left_tab(const QString& k);
    void _refresh_sites();
    QString _selected_dir() const;
    void _open_selected();
    void _open_site(const QString& d);
    void _delete_selected();

    // code view and site actions
    void _refresh_code();
    void _show_file(const QString& p);
    void _copy_code();
    void _open_browser();
    void _folder(const QString& d);
    void _export();
    void _deploy();

    // preview pane
    void _toggle_left();
    void _responsive();
    void _set_device(const QString& k);
    void _set_fx(const QString& k);
    void _set_view(const QString& k);
    void _apply_fx(bool ok = true);

    // build flow
    void _submit();
    void _stop();
    void _new_site();
    void _on_log(const QString& text);
    void _on_step(int i);
    void _on_files();
    void _on_ready(const QString& folder);
    void _on_done(const QString& folder, const QString& summary);
    void _on_error(const QString& msg);
    void _tick();
    void _show_hud();
    void _show_idle();
    void _show_site();
    void _reload_preview();
    QPushButton* _make_more();

    // chat panel and state keepers
    static QString _md(const QString& text);
    void _msg(const QString& role, const QString& text);
    void _clear_msgs();
    void _set_editing();
    void _sync_buttons();
    void _update_status();
    void on_show() override;

    // The bubbles of the chat, oldest first (for tests and the window's diagnostics).
    std::vector<QLabel*> messages() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void _make_web();                // creates the view and shows what the preview holds
    bool _has_preview() const { return web || web_later_; }
    bool web_later_ = false;         // the view comes with the first show
    QFrame* _build_left();
    QFrame* _build_right();
    bool _has_index() const;
    QString _index() const;
    void _set_web_html(const QString& html);
    void _run_js(const QString& js);

    bool hud_loading_ = false;      // the HUD page was set and has not finished loading
    QStringList hud_backlog_;       // log lines that came while it loaded
    bool at_bottom_ = true;         // the chat is scrolled to its end
};

}  // namespace calvast
