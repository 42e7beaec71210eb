#pragma once
// The chat page: the main window's transcript widget filling the page below its header.
#include "skelda/page_base.h"

namespace fennick {
class ChatWidget;
}

namespace lumbrel {

class Bus;

class ChatPage : public skelda::PageBase {
    Q_OBJECT
public:
    // The window keeps using `chat_widget`; the page only places it (as its child).
    ChatPage(Bus* bus, fennick::ChatWidget* chat_widget);
};

}  // namespace lumbrel
