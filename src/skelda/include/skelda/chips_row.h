#pragma once
// A centred row of five suggestion chips.
#include <QStringList>
#include <QWidget>

namespace skelda {

class ChipsRow : public QWidget {
    Q_OBJECT
public:
    static const QStringList CHIPS;
    explicit ChipsRow(QWidget* parent = nullptr);

signals:
    void sig_chip(const QString& text);
};

}  // namespace skelda
