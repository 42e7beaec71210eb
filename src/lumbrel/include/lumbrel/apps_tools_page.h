#pragma once
// The apps and tools page: ready-made requests to the assistant (one input each), the code
// studio and website builder buttons, and a filterable launcher for the installed apps.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "skelda/page_base.h"

namespace lumbrel {

class Bus;

class AppsToolsPage : public skelda::PageBase {
    Q_OBJECT
public:
    struct AiTool {
        QString title;
        QString icon;
        QString question;  // null: the tool asks for a file
        QString tpl;       // holds "{x}"
    };
    static const std::vector<AiTool>& AI_TOOLS();

    explicit AppsToolsPage(Bus* bus, QWidget* parent = nullptr);

    // Loads the installed apps while none are known.
    void on_show() override;

    void _ai(const QString& name, const QString& ask, const QString& tpl);
    void _filter();
    void _launch_first();
    void _launch(const QString& path);

    // The input dialogs (modal Qt dialogs unless replaced, as tests do): none when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& label)> ask_text;
    std::function<QString(const QString& caption)> ask_file;  // empty when cancelled

    Bus* bus;
    QLineEdit* search;
    QListWidget* list;
    QLabel* count;
    std::vector<std::pair<QString, QString>> _apps;  // (display name, path)
};

}  // namespace lumbrel
