#pragma once
// The files page: quick folders, a filterable listing of one folder (listed on the fast pool),
// opening and revealing items, and handing the assistant a chosen file to summarise or send.
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTreeWidget>
#include <optional>
#include <utility>
#include <vector>

#include "lumbrel/desk_actions.h"
#include "skelda/page_base.h"

namespace lumbrel {

class Bus;

class FilesPage : public skelda::PageBase {
    Q_OBJECT
public:
    explicit FilesPage(Bus* bus, QWidget* parent = nullptr);

    // The first show lists Documents, else Desktop, else the home folder; later shows nothing.
    void on_show() override;

    // Makes `path` the current folder at once and lists it in the background; a listing that
    // arrives after a newer go, or that failed, is dropped.
    void go(const QString& path);
    void up();
    void _render();
    // (full path, is folder) of the current row; (null, false) without one.
    std::pair<QString, bool> _cur() const;
    void open_item(QTreeWidgetItem* it);
    void open_sel();
    void reveal();
    void summarize();
    void whatsapp();
    void _toast(const ActionResult& res);

    Bus* bus;
    std::optional<QString> cwd;
    QLabel* path_lbl;
    QLineEdit* filter;
    QTreeWidget* tree;
    QLabel* count;
    std::vector<DirEntry> _entries;

private:
    void open_pair(const QString& path, bool is_dir);
    void send_file(const QString& lead);
};

}  // namespace lumbrel
