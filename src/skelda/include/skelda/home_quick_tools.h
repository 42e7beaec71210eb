#pragma once
// The home dashboard's grid of eight one-click shortcuts; clicks are reported by key.
#include <QFrame>
#include <QString>
#include <vector>

namespace skelda {

class QuickToolsCard : public QFrame {
    Q_OBJECT
public:
    struct Tool {
        QString key, icon, label, color;
    };
    // In grid order, four to a row; built on first use, after the palette.
    static const std::vector<Tool>& TOOLS();

    explicit QuickToolsCard(QWidget* parent = nullptr);

signals:
    // A tile's key, or "view_all" for the header link.
    void sig_tool(const QString& key);
};

}  // namespace skelda
