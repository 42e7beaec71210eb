#include <QScrollArea>

#include "fennick/chat_widget.h"
#include "fixture.h"
#include "lumbrel/chat_page.h"

using namespace lumbrel;
using lumbrel_test::FakeWindow;

class ChatPageTest : public lumbrel_test::PageTest {
protected:
    FakeWindow win;
};

TEST_F(ChatPageTest, TranscriptFillsThePageBelowTheHeader) {
    auto* chat = new fennick::ChatWidget;
    ChatPage page(&win.bus, chat);
    page.resize(1100, 760);
    page.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(page.scroll->isHidden());
    EXPECT_EQ(page.body->count(), 0);
    EXPECT_EQ(chat->parentWidget(), &page);
    auto* root = qobject_cast<QBoxLayout*>(page.layout());
    ASSERT_NE(root, nullptr);
    const int at = root->indexOf(chat);
    ASSERT_GE(at, 0);
    EXPECT_EQ(root->stretch(at), 1);
    // Below the header, down to the page's bottom margin.
    EXPECT_GT(chat->y(), 40);
    EXPECT_GT(chat->height(), 760 - chat->y() - 40);

    // What the window writes into the transcript shows on the page.
    chat->finalize_user("Kal ka weather batao");
    chat->add_sys("Voice: male");
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(win.rec.total(), 0);
}
