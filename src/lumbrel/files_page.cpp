#include "lumbrel/files_page.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "lumbrel/run_async.h"
#include "skelda/elided_label.h"
#include "skelda/flow_row.h"
#include "skelda/style.h"
#include "skelda/theme.h"

namespace lumbrel {

using skelda::make_card;
using skelda::pill;

namespace {

QString clean(const QString& path) { return QDir::cleanPath(path); }

QString last_component(const QString& text) {
    const int cut = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return text.mid(cut + 1);
}

}  // namespace

FilesPage::FilesPage(Bus* bus_, QWidget* parent)
    : skelda::PageBase(QStringLiteral("Files & Documents"), QStringLiteral("Folders browse karo, kholo ya ZUVO se summarize karwao"),
                       QStringLiteral("file")),
      bus(bus_) {
    if (parent) setParent(parent);
    auto [card, lay] = make_card(QStringLiteral("Browser"), QStringLiteral("folder"));

    // Quick folders, with Screenshots always going to the screenshots folder; they wrap onto
    // a second line where the page is narrow.
    {
        NamedPaths dirs = act().user_dirs();
        const QString shots = act().SHOT_DIR();
        bool have_shots = false;
        for (auto& [label, folder] : dirs)
            if (label == QLatin1String("Screenshots")) {
                folder = shots;
                have_shots = true;
            }
        if (!have_shots) dirs.emplace_back(QStringLiteral("Screenshots"), shots);
        auto* row = new skelda::FlowRow(6, 6);
        for (const auto& [label, folder] : dirs) {
            QPushButton* b = pill(label, QString(), QStringLiteral("ghost"), 32);
            const QString target = folder;
            connect(b, &QPushButton::clicked, this, [this, target] { guarded(bus, "go", [&] { go(target); }); });
            row->addWidget(b);
        }
        lay->addLayout(row);
    }
    // Path row: a long path is shortened in the middle, whole in its tool tip.
    {
        auto* row = new QHBoxLayout;
        QPushButton* upb = pill(QStringLiteral("Up"), QString(), QStringLiteral("ghost"), 32);
        connect(upb, &QPushButton::clicked, this, [this] { guarded(bus, "up", [this] { up(); }); });
        path_lbl = new skelda::ElidedLabel;
        path_lbl->setStyleSheet(QStringLiteral("color:#EDEBF0;") + skelda::F(400, 12));
        filter = new QLineEdit;
        filter->setPlaceholderText(QStringLiteral("Filter / search…"));
        filter->setStyleSheet(INPUT_CSS);
        filter->setMaximumWidth(220);
        connect(filter, &QLineEdit::textChanged, this, [this] { _render(); });
        row->addWidget(upb);
        row->addWidget(path_lbl, 1);
        row->addWidget(filter);
        lay->addLayout(row);
    }
    // The listing
    tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified")});
    tree->setRootIsDecorated(false);
    tree->setStyleSheet(LIST_CSS);
    tree->setMinimumHeight(400);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->setColumnWidth(1, 90);
    tree->setColumnWidth(2, 140);
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it, int) { guarded(bus, "open", [&] { open_item(it); }); });
    lay->addWidget(tree);
    // Actions, wrapping like the quick folders.
    {
        auto* row = new skelda::FlowRow(6, 6);
        struct Action {
            const char* text;
            const char* icon;
            const char* kind;
            void (FilesPage::*fn)();
        };
        const Action actions[] = {
            {"Open", "external", "primary", &FilesPage::open_sel},
            {"Show in Explorer", "folder", "ghost", &FilesPage::reveal},
            {"Ask ZUVO to summarize", "sparkle", "ghost", &FilesPage::summarize},
            {"WhatsApp par bhejo", "whatsapp", "ghost", &FilesPage::whatsapp},
        };
        for (const Action& a : actions) {
            QPushButton* b = pill(QString::fromUtf8(a.text), QString::fromLatin1(a.icon), QString::fromLatin1(a.kind), 36);
            const auto fn = a.fn;
            connect(b, &QPushButton::clicked, this, [this, fn] { guarded(bus, "file action", [&] { (this->*fn)(); }); });
            row->addWidget(b);
        }
        QPushButton* refresh = pill(QStringLiteral("Refresh"), QStringLiteral("refresh"), QStringLiteral("ghost"), 36);
        connect(refresh, &QPushButton::clicked, this, [this] {
            guarded(bus, "refresh", [this] {
                if (cwd) go(*cwd);
            });
        });
        row->addWidget(refresh);
        lay->addLayout(row);
    }
    count = _label(QString(), QString(), 12);
    lay->addWidget(count);
    body->addWidget(card);
}

void FilesPage::on_show() {
    if (cwd) return;
    const NamedPaths dirs = act().user_dirs();
    auto folder_of = [&](const char* label) {
        for (const auto& [l, f] : dirs)
            if (l == QLatin1String(label)) return f;
        return QString();
    };
    QString start = folder_of("Documents");
    if (start.isEmpty()) start = folder_of("Desktop");
    if (start.isEmpty()) start = QDir::homePath();
    go(start);
}

void FilesPage::go(const QString& path) {
    const QString requested = clean(path);
    cwd = requested;
    path_lbl->setText(requested);
    path_lbl->setToolTip(requested);
    run_async([requested] { return act().list_dir(requested); },
              [this, requested](const Outcome<std::vector<DirEntry>>& rows) {
                  if (cwd != requested || !rows) return;
                  _entries = rows.value();
                  _render();
              },
              this, true);
}

void FilesPage::up() {
    if (!cwd) return;
    const QString parent = clean(QFileInfo(*cwd).path());
    if (parent != *cwd) go(parent);
}

void FilesPage::_render() {
    const QString q = filter->text().trimmed().toLower();
    tree->clear();
    int n = 0;
    for (const DirEntry& e : _entries) {
        if (!q.isEmpty() && !e.name.toLower().contains(q)) continue;
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(e.mtime * 1000.0), Qt::LocalTime);
        auto* it = new QTreeWidgetItem(QStringList{
            (e.is_dir ? QStringLiteral("📁 ") : QStringLiteral("📄 ")) + e.name,
            e.is_dir ? QString() : act().human_size(e.size),
            QLocale::c().toString(when, QStringLiteral("dd MMM yyyy HH:mm")),
        });
        it->setData(0, Qt::UserRole, QVariantList{e.path, e.is_dir});
        tree->addTopLevelItem(it);
        ++n;
    }
    count->setText(QString::number(n) + QStringLiteral(" items"));
}

std::pair<QString, bool> FilesPage::_cur() const {
    QTreeWidgetItem* it = tree->currentItem();
    if (!it) return {QString(), false};
    const QVariantList pair = it->data(0, Qt::UserRole).toList();
    return {pair.value(0).toString(), pair.value(1).toBool()};
}

void FilesPage::open_pair(const QString& path, bool is_dir) {
    if (is_dir)
        go(path);
    else
        _toast(act().open_path(path));
}

void FilesPage::open_item(QTreeWidgetItem* it) {
    if (!it) return;
    const QVariantList pair = it->data(0, Qt::UserRole).toList();
    open_pair(pair.value(0).toString(), pair.value(1).toBool());
}

void FilesPage::open_sel() {
    const auto [path, is_dir] = _cur();
    if (path.isEmpty()) return;
    open_pair(path, is_dir);
}

void FilesPage::reveal() {
    const QString path = _cur().first;
    _toast(act().reveal_in_explorer(!path.isEmpty() ? path : cwd.value_or(QString())));
}

void FilesPage::send_file(const QString& lead) {
    const auto [path, is_dir] = _cur();
    if (path.isEmpty() || is_dir) {
        emit bus->toast(QStringLiteral("✗ Pehle koi file select karo"));
        return;
    }
    emit bus->prompt(lead + path);
}

void FilesPage::summarize() { send_file(QStringLiteral("Is file ko padho aur summarize karo: ")); }

void FilesPage::whatsapp() { send_file(QStringLiteral("Ye file WhatsApp par bhejni hai: ")); }

void FilesPage::_toast(const ActionResult& res) {
    emit bus->toast(res.ok ? QStringLiteral("✓ ") + last_component(res.message) : QStringLiteral("✗ ") + res.message);
}

}  // namespace lumbrel
#include "lumbrel/moc_files_page.cpp"
