#include "window/sidebar_tools.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>

#include "fennick/task_manager_dialog.h"
#include "startup/modules.h"
#include "window/handoff.h"
#include "zuvo/text.h"

namespace ovix {

SidebarTools::SidebarTools(WindowHost& host, Modules& mods, Handoff& handoff, QObject* parent)
    : QObject(parent), host_(host), mods_(mods), handoff_(handoff) {
    ask_text = [](QWidget* parent, const QString& title, const QString& label, bool* ok) {
        return QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), ok);
    };
}

void SidebarTools::_on_sidebar_tool(const QString& key) {
    if (key == QLatin1String("zuvo_coder")) return _open_zuvo_coder_prompt();
    if (key == QLatin1String("hexaloom")) return _open_hexaloom_prompt();
    if (key == QLatin1String("task_manager")) return _open_task_manager();
    if (key == QLatin1String("settings")) return host_.on_api_change();
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("image_generator"), QStringLiteral("Image Generator")},
        {QStringLiteral("text_generator"), QStringLiteral("Text Generator")},
        {QStringLiteral("translator"), QStringLiteral("Translator")},
        {QStringLiteral("data_analysis"), QStringLiteral("Data Analysis")},
    };
    QString name = key;
    for (const auto& n : names)
        if (n.first == key) name = n.second;
    QMessageBox::information(host_.widget(), QStringLiteral("Coming Soon"),
                             name + QStringLiteral(" abhi build nahi hua hai — jald aa raha hai!"));
}

void SidebarTools::_open_zuvo_coder_prompt() {
    host_.show_page(QStringLiteral("studio"));
    try {
        if (StudioAccess* s = host_.studio()) s->focus_input();
    } catch (...) {
        // the page is shown; focusing its input is a nicety
    }
}

void SidebarTools::_open_hexaloom_prompt() {
    const QString title = QStringLiteral("Hexaloom AI");
    if (!mods_.HAS_HEXALOOM() || !mods_._hexaloom()) {
        QMessageBox::warning(host_.widget(), title, QStringLiteral("Hexaloom is not available in this build."));
        return;
    }
    if (handoff_._zuvo_coder_running) {
        QMessageBox::information(host_.widget(), title, QStringLiteral("ZUVO Coder abhi kaam kar raha hai — thoda ruko."));
        return;
    }
    bool ok = false;
    const QString answer = ask_text(host_.widget(), title,
                                    QStringLiteral("Command batao (e.g. \"website ka status batao\", \"redeploy karo\", "
                                                   "\"preview dikhao\")"),
                                    &ok);
    const QString command = zuvo::strip(answer);
    if (!ok || command.isEmpty()) return;
    host_.add_hexaloom_badge(QStringLiteral("Hexaloom command: ") + zuvo::cut_chars(command, 45) + QStringLiteral("..."));
    host_.set_status(QStringLiteral("hexaloom"), QStringLiteral("HEXALOOM ⬡"));
    host_.set_orb_state(QStringLiteral("hexaloom"));
    host_.update_hexaloom_status(true, QStringLiteral("Working..."));
    handoff_.run_builder(command, QStringLiteral("Hexaloom-Manual"));
}

void SidebarTools::_open_task_manager() {
    fennick::TaskManagerDialog dlg(host_.widget());
    dlg.exec();
}

}  // namespace ovix
#include "moc_sidebar_tools.cpp"
