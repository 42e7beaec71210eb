#pragma once
// The built panecast plugin, loaded the way the main module loads it.
#include <QGuiApplication>
#include <QPluginLoader>
#include <gtest/gtest.h>
#include <memory>

#include "panecast_api.h"

namespace panecast_test {

inline panecast::Module* plugin() {
    static QPluginLoader* loader = new QPluginLoader(QStringLiteral(PANECAST_PLUGIN));
    return qobject_cast<panecast::Module*>(loader->instance());
}

inline bool on_x() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace panecast_test
