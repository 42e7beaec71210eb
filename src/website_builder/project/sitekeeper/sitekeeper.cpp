#include "sitekeeper/sitekeeper.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <stdexcept>

#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace sitekeeper {

namespace {

QString join(const QString& base, const QString& relative) {
    QString out = base;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
        out += part;
    }
    return out;
}

void make_dirs(const QString& path) {
    if (QFileInfo(path).isDir()) return;
    if (!QDir().mkpath(path)) throw std::runtime_error("could not create folder " + zuvo::u8(QDir::toNativeSeparators(path)));
}

}  // namespace

Sitekeeper::Sitekeeper(const QString& projects_dir) : PROJECTS_DIR(projects_dir) {}

QByteArray Sitekeeper::encode_text(const QString& text) {
#ifdef Q_OS_WIN
    return QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8();
#else
    return text.toUtf8();
#endif
}

void Sitekeeper::write_text(const QString& path, const QString& text) {
    QString error;
    if (!zuvo::write_file_atomic(path, encode_text(text), &error))
        throw std::runtime_error("could not write " + zuvo::u8(QDir::toNativeSeparators(path)) + ": " + zuvo::u8(error));
}

QString Sitekeeper::get_project_dir(const QString& project_name) const {
    QString base = PROJECTS_DIR;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + project_name;
}

QString Sitekeeper::create_project(const QString& project_name) const {
    const QString dir = get_project_dir(project_name);
    for (const char* sub : {"css", "js", "assets"}) make_dirs(join(dir, QLatin1String(sub)));
    return dir;
}

QString Sitekeeper::write_files(const QString& project_name, const Files& files) const {
    const QString dir = create_project(project_name);
    for (const auto& [relative, text] : files) {
        const QString path = join(dir, relative);
        make_dirs(QFileInfo(path).path());
        write_text(path, text);
        zuvo::log_line(QStringLiteral("[Sitekeeper]"), QStringLiteral("Wrote: ") + QDir::toNativeSeparators(path));
    }
    return dir;
}

bool Sitekeeper::project_exists(const QString& project_name) const {
    return QFileInfo::exists(join(get_project_dir(project_name), QStringLiteral("index.html")));
}

QStringList Sitekeeper::list_all_files(const QString& project_name) const {
    const QString dir = get_project_dir(project_name);
    QStringList out;
    if (!QFileInfo(dir).isDir()) return out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (it.fileInfo().isFile()) out << p;
    }
    return out;
}

}  // namespace sitekeeper
