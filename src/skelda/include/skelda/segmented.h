#pragma once
// A row of raised buttons, one per choice; the owner decides which one shows as chosen.
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace skelda {

class Segmented : public QWidget {
    Q_OBJECT
public:
    using Options = std::vector<std::pair<QString, QString>>;
    // `options`: (key, label) pairs; labels are shown unchanged.
    explicit Segmented(const Options& options, const QString& current = QString());

    // Shows the segment with key `cur` as chosen and the others not; emits nothing.
    void set_current(const QString& cur);

    // (key, button) in the order of the options.
    std::vector<std::pair<QString, QPushButton*>> _btns;

signals:
    void changed(const QString& key);
};

}  // namespace skelda
