#include "lumbrel/process_table.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "lumbrel/ring_gauge.h"
#include "lumbrel/run_async.h"
#include "skelda/segmented.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/text.h"

namespace lumbrel {

void BarDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant frac = index.data(Qt::UserRole + 1);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected)
        p->fillRect(option.rect, QColor(255, 46, 67, 60));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(option.rect, QColor(255, 255, 255, 12));
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!frac.isValid()) {
        p->setPen(QColor(QStringLiteral("#EDEBF0")));
        p->setFont(pfont(13, QFont::Normal));
        p->drawText(option.rect.adjusted(10, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        const QRectF track(option.rect.adjusted(6, 7, -6, -7));
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(255, 255, 255, 14));
        p->drawRoundedRect(track, 7, 7);
        const QVariant cv = index.data(Qt::UserRole + 2);
        QColor fill(cv.isValid() ? cv.toString() : skelda::T.red);
        fill.setAlpha(150);
        p->setBrush(fill);
        const double fw = std::max(8.0, track.width() * frac.toDouble());
        p->drawRoundedRect(QRectF(track.left(), track.top(), fw, track.height()), 7, 7);
        p->setPen(QColor(QStringLiteral("#FFFFFF")));
        p->setFont(pfont(12));
        p->drawText(track, Qt::AlignCenter, text);
    }
    p->restore();
}

QSize BarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::max(s.height(), 34));
    return s;
}

ProcessTable::ProcessTable(Bus* bus, QWidget* parent) : QWidget(parent), bus_(bus) {
    confirm = [](QWidget* parent, const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text) == QMessageBox::Yes;
    };
    end_process = [](qint64 pid) { return pellhand::kill_process(pid); };

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    seg_ = new skelda::Segmented({{QStringLiteral("cpu"), QStringLiteral("CPU")},
                                  {QStringLiteral("mem"), QStringLiteral("Memory")}},
                                 QStringLiteral("cpu"));
    connect(seg_, &skelda::Segmented::changed, this, &ProcessTable::set_sort);

    tree_ = new QTreeWidget;
    tree_->setHeaderLabels({QStringLiteral("Process"), QStringLiteral("CPU"), QStringLiteral("Memory")});
    tree_->setRootIsDecorated(false);
    tree_->setStyleSheet(LIST_CSS);
    tree_->setMinimumHeight(330);
    tree_->setUniformRowHeights(true);
    tree_->setItemDelegate(new BarDelegate(tree_));
    tree_->setMouseTracking(true);
    auto* header = tree_->header();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(1, 130);
    header->resizeSection(2, 150);
    lay->addWidget(tree_);

    kill_btn_ = skelda::pill(QStringLiteral("Selected process band karo"), QStringLiteral("x"),
                             QStringLiteral("danger"), 38);
    connect(kill_btn_, &QPushButton::clicked, this, &ProcessTable::kill);
    lay->addWidget(kill_btn_, 0, Qt::AlignLeft);
}

void ProcessTable::set_procs(std::vector<pellhand::ProcRow> rows) {
    procs_ = std::move(rows);
    fill_procs();
}

void ProcessTable::set_sort(const QString& key) {
    sort_ = key;
    seg_->set_current(key);
    fill_procs();
}

void ProcessTable::fill_procs() {
    if (procs_.empty()) return;
    const bool by_cpu = sort_ == QLatin1String("cpu");
    auto key = [by_cpu](const pellhand::ProcRow& r) { return by_cpu ? r.cpu : r.mem_mb; };
    std::vector<pellhand::ProcRow> rows = procs_;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return key(a) > key(b); });
    if (rows.size() > 10) rows.resize(10);

    double cpu_scale = 10.0, mem_scale = 0.0;
    for (const auto& r : rows) {
        cpu_scale = std::max(cpu_scale, r.cpu);
        mem_scale = std::max(mem_scale, r.mem_mb);
    }
    if (mem_scale == 0) mem_scale = 1.0;

    std::optional<qint64> selected;
    if (auto* cur = tree_->currentItem()) selected = cur->data(0, Qt::UserRole).toLongLong();

    tree_->setUpdatesEnabled(false);
    tree_->clear();
    for (const auto& r : rows) {
        auto* item = new QTreeWidgetItem(
            QStringList{r.name, zuvo::qs(zuvo::format_fixed(r.cpu, 1)) + QLatin1Char('%'),
                        zuvo::qs(zuvo::format_fixed(r.mem_mb, 0)) + QStringLiteral(" MB")});
        item->setData(0, Qt::UserRole, r.pid);
        item->setData(1, Qt::UserRole + 1, std::min(r.cpu / cpu_scale, 1.0));
        item->setData(1, Qt::UserRole + 2, QStringLiteral("#2A8BE8"));
        item->setData(2, Qt::UserRole + 1, std::min(r.mem_mb / mem_scale, 1.0));
        item->setData(2, Qt::UserRole + 2, QStringLiteral("#B65CFF"));
        tree_->addTopLevelItem(item);
        if (selected && *selected == r.pid) tree_->setCurrentItem(item);
    }
    tree_->setUpdatesEnabled(true);
}

void ProcessTable::kill() {
    auto* cur = tree_->currentItem();
    if (!cur) return;
    // Taken before the question: rows may be rebuilt while it is open.
    const qint64 pid = cur->data(0, Qt::UserRole).toLongLong();
    const QString name = cur->text(0);
    const QString question = name + QStringLiteral(" (PID ") + QString::number(pid) + QStringLiteral(") band kar dun?");
    if (!confirm(this, QStringLiteral("Process band karo"), question)) return;
    // kill_process re-checks that the id still names the process listed last.
    auto job = [fn = end_process, pid] { return fn(pid); };
    Bus* bus = bus_;
    run_async(
        job,
        [bus, name](const Outcome<pellhand::ActionResult>& out) {
            const bool ok = out.ok() && out.value().ok;
            if (bus) emit bus->toast((ok ? QStringLiteral("\u2713 ") : QStringLiteral("\u2717 ")) + name);
        },
        this);
}

}  // namespace lumbrel
#include "lumbrel/moc_process_table.cpp"
