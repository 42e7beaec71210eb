#include "window/web_setup.h"

#include <QtGlobal>

#include "calvast/web_view.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace ovix {

void prepare_web_views() {
    calvast::prepare_web_rendering();
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

}  // namespace ovix
