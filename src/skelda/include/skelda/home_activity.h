#pragma once
// The home dashboard's list of the four latest activities with their relative times.
#include <QFrame>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

namespace skelda {

// A small painted app icon: "vscode", "google", "note", "pdf", or a red dot for anything else.
class ActIcon : public QWidget {
    Q_OBJECT
public:
    explicit ActIcon(const QString& kind);
    QString kind;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class RecentActivityCard : public QFrame {
    Q_OBJECT
public:
    struct Entry {
        QString kind;
        QString text;
        double ts;  // wall-clock seconds since the epoch
    };
    struct Row {
        ActIcon* icon;
        QLabel* text;
        QLabel* time;
    };

    explicit RecentActivityCard(QWidget* parent = nullptr);
    // Puts a new activity on top; texts longer than 34 characters are cut.
    void add(const QString& text, const QString& kind = QStringLiteral("dot"));
    // "just now", "N min ago" or "N hr ago" for a moment in the past.
    static QString _ago(double ts);
    void _render();

    std::vector<Entry> _items;  // newest first, always four
    std::vector<Row> _rows;

signals:
    void sig_view_all();
};

}  // namespace skelda
