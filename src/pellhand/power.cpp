// Power actions, always through the platform layer.
#include "internal.h"
#include "zuvo/power.h"

namespace pellhand {

using detail::fail;
using detail::ok;
using zuvo::platform::PowerOutcome;

namespace {
ActionResult answer(const PowerOutcome& o, const QString& done, const QString& failed) {
    if (o.ok) return ok(done);
    return fail(o.error.isEmpty() ? failed : failed + QStringLiteral(": ") + o.error);
}
}  // namespace

ActionResult lock_pc() {
    return answer(zuvo::platform::power().lock(), QStringLiteral("PC lock ho gaya"),
                  QStringLiteral("PC lock nahi hua"));
}

ActionResult sleep_pc() {
    return answer(zuvo::platform::power().sleep(), QStringLiteral("PC sleep mein ja raha hai"),
                  QStringLiteral("Sleep nahi hua"));
}

ActionResult sign_out() {
    return answer(zuvo::platform::power().sign_out(), QStringLiteral("Sign out ho raha hai"),
                  QStringLiteral("Sign out nahi hua"));
}

ActionResult restart_pc() {
    return answer(zuvo::platform::power().restart(SHUTDOWN_DELAY_SECONDS),
                  QStringLiteral("PC %1 second mein restart hoga — 'Cancel shutdown' se roko")
                      .arg(SHUTDOWN_DELAY_SECONDS),
                  QStringLiteral("Restart nahi hua"));
}

ActionResult shutdown_pc() {
    return answer(zuvo::platform::power().shutdown(SHUTDOWN_DELAY_SECONDS),
                  QStringLiteral("PC %1 second mein band hoga — 'Cancel shutdown' se roko")
                      .arg(SHUTDOWN_DELAY_SECONDS),
                  QStringLiteral("Shutdown nahi hua"));
}

ActionResult cancel_shutdown() {
    const PowerOutcome o = zuvo::platform::power().cancel_shutdown();
    if (o.ok) return ok(QStringLiteral("Shutdown cancel ho gaya"));
    return fail(QStringLiteral("Koi restart ya shutdown pending nahi tha"));
}

}  // namespace pellhand
