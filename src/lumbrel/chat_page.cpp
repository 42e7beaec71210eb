#include "lumbrel/chat_page.h"

#include <QBoxLayout>

#include "fennick/chat_widget.h"

namespace lumbrel {

ChatPage::ChatPage(Bus*, fennick::ChatWidget* chat_widget)
    : skelda::PageBase(QStringLiteral("Chat"), QStringLiteral("ZUVO se baat karo — voice ya text, history yahan dikhti hai"),
                       QStringLiteral("chat")) {
    // The transcript scrolls by itself: no page scroll area around it.
    scroll->hide();
    if (chat_widget) root_->addWidget(chat_widget, 1);
}

}  // namespace lumbrel
#include "lumbrel/moc_chat_page.cpp"
