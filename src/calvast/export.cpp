#include "calvast/export.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <zip.h>

#include "zuvo/library_beside.h"

namespace calvast {

namespace {

// libzip (and the libcrypto it links) is opened on the first export.
#define CALVAST_ZIP_ENTRIES(X)                                                                                     \
    X(zip_open) X(zip_close) X(zip_discard) X(zip_strerror) X(zip_error_init_with_code) X(zip_error_strerror)      \
    X(zip_error_fini) X(zip_source_file) X(zip_source_free) X(zip_file_add) X(zip_set_file_compression)

struct ZipApi {
#define CALVAST_ZIP_MEMBER(f) decltype(&::f) f = nullptr;
    CALVAST_ZIP_ENTRIES(CALVAST_ZIP_MEMBER)
#undef CALVAST_ZIP_MEMBER
    QString problem;  // why libzip could not be opened
};

const ZipApi& zip() {
    static const ZipApi api = [] {
        ZipApi a;
        QString why;
#define CALVAST_ZIP_LOAD(f)                                                                                         \
    if (why.isEmpty()) a.f = reinterpret_cast<decltype(&::f)>(zuvo::system_library_entry(QStringLiteral("zip"), 4, #f, &why));
        CALVAST_ZIP_ENTRIES(CALVAST_ZIP_LOAD)
#undef CALVAST_ZIP_LOAD
        a.problem = why;
        return a;
    }();
    return api;
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

QString zip_text(zip_t* z) { return QString::fromLocal8Bit(zip().zip_strerror(z)); }

}  // namespace

bool export_site(const QString& folder, const QString& target, QString* error) {
    const QFileInfo ti(target);
    const QString dir = ti.absolutePath();
    if (!QFileInfo(dir).isDir()) return fail(error, "folder not found: " + dir);
    if (!zip().problem.isEmpty()) return fail(error, "libzip not loaded: " + zip().problem);
    // Reserve a unique name beside the target; libzip writes the archive there.
    QString part;
    {
        QTemporaryFile reserve(dir + "/." + ti.fileName() + ".XXXXXX.part");
        reserve.setAutoRemove(false);
        if (!reserve.open()) return fail(error, reserve.errorString());
        part = reserve.fileName();
    }
    const QByteArray part8 = QFile::encodeName(part);
    int code = 0;
    zip_t* z = zip().zip_open(part8.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        QFile::remove(part);
        zip_error_t ze;
        zip().zip_error_init_with_code(&ze, code);
        const QString why = QString::fromLocal8Bit(zip().zip_error_strerror(&ze));
        zip().zip_error_fini(&ze);
        return fail(error, why);
    }
    const QDir base(folder);
    bool ok = true;
    QString why;
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink()) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (ok && it.hasNext()) {
            const QString p = it.next();
            const QFileInfo fi = it.fileInfo();
            if (fi.isSymLink() || !fi.isFile()) continue;  // links may point out of the project
            if (fi.fileName().startsWith('.') || p.contains(QLatin1String(".zuvo-coder"))) continue;
            const QByteArray name = base.relativeFilePath(p).toUtf8();
            zip_source_t* src = zip().zip_source_file(z, QFile::encodeName(p).constData(), 0, -1);
            zip_int64_t idx = src ? zip().zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
            if (idx < 0) {
                if (src) zip().zip_source_free(src);
                ok = false;
                why = zip_text(z);
                break;
            }
            zip().zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 0);
        }
    }
    if (!ok) {
        zip().zip_discard(z);
        QFile::remove(part);
        return fail(error, why);
    }
    if (zip().zip_close(z) != 0) {
        why = zip_text(z);
        zip().zip_discard(z);
        QFile::remove(part);
        return fail(error, why);
    }
    // An archive without entries is not written by libzip; make it a valid empty one.
    if (!QFileInfo::exists(part)) {
        QFile f(part);
        static const char empty_zip[22] = {'P', 'K', 5, 6};
        if (!f.open(QIODevice::WriteOnly) || f.write(empty_zip, 22) != 22) {
            QFile::remove(part);
            return fail(error, f.errorString());
        }
    }
    if (std::rename(part8.constData(), QFile::encodeName(ti.absoluteFilePath()).constData()) != 0) {
        QFile::remove(part);
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return true;
}

}  // namespace calvast
