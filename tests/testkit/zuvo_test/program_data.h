#pragma once
// The feature tools and the face check look for older data folders beside their own libraries,
// in the program's folder, and keep theirs in the user's data folder. A test process, and every
// program it starts, takes temporary folders of its own for both instead (unless the
// environment names them already); so do the caches the widgets keep across starts.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace zuvo::test {

inline void use_temporary_program_data() {
    static QTemporaryDir dir;  // removed when the process ends
    for (const char* var : {"ZUVO_TREVIX_ROOT", "ZUVO_VIZMORN_ROOT"})
        if (qEnvironmentVariableIsEmpty(var)) qputenv(var, QFile::encodeName(dir.path()));
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")) qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME")) qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
}

}  // namespace zuvo::test
