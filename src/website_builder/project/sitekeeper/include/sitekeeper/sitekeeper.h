#pragma once
// Project folders: one folder per project under the projects folder, with css/, js/, assets/.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace sitekeeper {

// Relative path ("/" between parts) -> file text, written in this order.
using Files = std::vector<std::pair<QString, QString>>;

class Sitekeeper {
public:
    // `projects_dir` is bound once; missing folders are made on the first write.
    explicit Sitekeeper(const QString& projects_dir);

    // Every operation blocks for its disk work; a folder or file that cannot be made throws
    // std::runtime_error. A project exists when its folder holds "index.html".
    QString create_project(const QString& project_name) const;
    QString write_files(const QString& project_name, const Files& files) const;
    QString get_project_dir(const QString& project_name) const;
    bool project_exists(const QString& project_name) const;
    // Every regular file at every depth, hidden ones too, as full paths, in walk order.
    QStringList list_all_files(const QString& project_name) const;

    // Writes one text file whole (UTF-8, the platform's line ends), without a console line.
    static void write_text(const QString& path, const QString& text);
    static QByteArray encode_text(const QString& text);

    const QString PROJECTS_DIR;
};

}  // namespace sitekeeper
