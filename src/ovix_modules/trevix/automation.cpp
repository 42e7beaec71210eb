#include "trevix/desktop.h"
#include "zuvo/clock.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"

namespace trevix {

using zuvo::platform::synthetic_input;

namespace {

// The fail-safe: no action while the pointer rests in a corner of the screen.
void fail_safe() {
    auto& in = synthetic_input();
    const auto at = in.mouse_position();
    const QSize size = in.screen_size();
    if (!at || size.isEmpty()) return;
    const bool left = at->x() <= 0, top = at->y() <= 0;
    const bool right = at->x() >= size.width() - 1, bottom = at->y() >= size.height() - 1;
    if ((left || right) && (top || bottom))
        throw AutomationError("Fail-safe triggered from mouse moving to a corner of the screen");
}

void done(const zuvo::platform::InputOutcome& out) {
    zuvo::clock().sleep(Automation::PAUSE);
    if (!out.ok) throw AutomationError(zuvo::u8(out.error.isEmpty() ? QStringLiteral("input failed") : out.error));
}

}  // namespace

QString Automation::library_name() { return synthetic_input().backend_name(); }

QString Automation::install_hint() { return QStringLiteral("sudo apt install libxtst6 (and run on an X display)"); }

void Automation::chord(const QStringList& keys) {
    fail_safe();
    done(synthetic_input().chord(keys));
}

void Automation::press(const QString& key) {
    fail_safe();
    done(synthetic_input().press(key));
}

void Automation::type(const QString& text, double interval) {
    fail_safe();
    const auto cps = text.toUcs4();
    for (int i = 0; i < cps.size(); ++i) {
        const auto out = synthetic_input().type_text(QString::fromUcs4(&cps[i], 1));
        if (!out.ok) done(out);
        if (interval > 0 && i + 1 < cps.size()) zuvo::clock().sleep(interval);
    }
    done({true, QString()});
}

void Automation::click(const QPoint& at, int clicks) {
    fail_safe();
    done(synthetic_input().click(at, zuvo::platform::MouseButton::Left, clicks));
}

void Automation::scroll(int steps) {
    fail_safe();
    done(synthetic_input().scroll(steps));
}

void Automation::move(const QPoint& to) {
    fail_safe();
    done(synthetic_input().mouse_move(to));
}

}  // namespace trevix
