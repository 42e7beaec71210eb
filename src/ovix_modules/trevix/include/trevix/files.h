#pragma once
// Finding files by name or kind, folder texts, and the Word and PDF readers.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace trevix {

class FileBrowser {
public:
    FileBrowser() = delete;
    static QStringList _roots();
    static QStringList find_file(const QString& name, long long max_results = 10);
    static QStringList find_pdfs(long long max_results = 20);
    // Throws for a path that names a file.
    static QString list_folder(const QString& path);
    static QString recent_files();
    // The walk over given roots (the searches and the benchmark).
    static QStringList search(const QStringList& roots, const std::function<bool(const QString& name)>& match,
                              bool prune_system, long long max_results);
};

// The extension of a path's last component: from its last "." on, lower-cased; empty when
// there is none or the dot is the component's first or last character.
QString extension_of(const QString& path);

// What a file is by its first bytes (its signature), whatever its name says.
enum class ContentKind {
    Missing,     // nothing there
    NotAFile,    // a folder, a device, a pipe, a socket
    Unreadable,
    Empty,
    Pdf,
    Word,        // a DOCX package
    OldOffice,   // a compound file (.doc, .xls, .ppt of Office 97 to 2003)
    Image,       // PNG, JPEG, GIF, BMP, TIFF, WebP, HEIF/HEIC, AVIF
    Text,        // UTF-8 text
    Other,
};
ContentKind content_kind(const QString& path);

using Located = std::pair<std::optional<QString>, QString>;

class DocReader {
public:
    DocReader() = delete;
    static QString extract(const QString& path);
    static Located find_and_extract(const QString& path_or_name);
};

struct QuizItem {
    QString q;
    QString answer;
};

class PDFReader {
public:
    PDFReader() = delete;
    static QString extract(const QString& path);
    // A bare name prefers the first ".pdf" match.
    static Located find_and_extract(const QString& path_or_name);
    static QString summarize(const QString& text, long long n = 10);
    static std::vector<QuizItem> quiz(const QString& text, long long n = 5);
    // The random draw of quiz: k distinct indexes below `count`, in draw order.
    using Draw = std::function<std::vector<int>(int count, int k)>;
    static void set_draw(Draw draw);  // empty restores the random one
};

}  // namespace trevix
