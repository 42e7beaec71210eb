#pragma once
// The monitor's "Top processes" content: the sort switch, the ten heaviest processes with bar
// cells, and the button that ends the selected one after the user confirms.
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <vector>

#include "pellhand/pellhand.h"

class QPushButton;
class QTreeWidget;

namespace skelda {
class Segmented;
}

namespace lumbrel {

class Bus;

class BarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ProcessTable : public QWidget {
    Q_OBJECT
public:
    explicit ProcessTable(Bus* bus, QWidget* parent = nullptr);

    // The switch sits in the card's header; the owner places it.
    skelda::Segmented* seg() const { return seg_; }
    QTreeWidget* tree() const { return tree_; }
    QPushButton* kill_button() const { return kill_btn_; }
    const QString& sort_key() const { return sort_; }

    void set_procs(std::vector<pellhand::ProcRow> rows);
    void set_sort(const QString& key);
    void fill_procs();
    void kill();

    // Asks the user (title, question); tests answer instead of a modal box.
    std::function<bool(QWidget*, const QString&, const QString&)> confirm;
    // Ends the process; pellhand's kill_process unless a test records instead.
    std::function<pellhand::ActionResult(qint64)> end_process;

private:
    Bus* bus_;
    std::vector<pellhand::ProcRow> procs_;
    QString sort_ = QStringLiteral("cpu");
    skelda::Segmented* seg_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* kill_btn_ = nullptr;
};

}  // namespace lumbrel
