#pragma once
// A studio page over the fake coding agent, with the bus's notices recorded and the dialogs
// and the desktop replaced.
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "calvast/studio_page.h"
#include "lumbrel/bus.h"
#include "studio_fixture.h"
#include "scribbard/contract.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace calvast::test {


class PageTest : public StudioTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Plays these attempts, one per agent launch (the last repeats).
    void scenario(const zuvo::Json& attempts);
    int launches() const;
    // The agent is not built: the studio must say so.
    void remove_agent();
    StudioPage& page();
    bool wait_idle(int ms = 60000);
    QStringList texts() const;  // chat bubbles, oldest first

    bool web_ = false;  // the preview's browser view instead of the no-preview path
    QString module_, scenario_;
    QByteArray old_tmp_;
    std::unique_ptr<lumbrel::Bus> bus_;
    std::unique_ptr<StudioPage> page_;
    QStringList toasts, deploys, opened, asked_save;
    QString save_answer;
    bool delete_answer = true;
    int delete_asked = 0;
};

}  // namespace calvast::test
