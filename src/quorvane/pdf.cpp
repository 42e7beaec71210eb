// PDF reading and information (poppler).
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <poppler-qt5.h>

#include <algorithm>
#include <memory>

#include "internal.h"
#include "quorvane.h"
#include "zuvo/text.h"

namespace quorvane {

using zuvo::u8;

namespace {

std::unique_ptr<Poppler::Document> open_pdf(const QString& path) {
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    if (!doc) {
        if (!QFileInfo::exists(path)) throw std::runtime_error("[Errno 2] No such file or directory: '" + u8(path) + "'");
        throw std::runtime_error("not a readable PDF: '" + u8(path) + "'");
    }
    if (doc->isLocked()) throw std::runtime_error("the PDF is password protected: '" + u8(path) + "'");
    return doc;
}

long long py_int_text(const QString& text) {
    bool ok = false;
    const long long v = zuvo::strip(text).toLongLong(&ok);
    if (!ok) throw std::runtime_error("invalid literal for int() with base 10: '" + u8(text) + "'");
    return v;
}

// 0-based page indexes for a selection text.
std::vector<int> select_pages(const QString& pages, int total) {
    std::vector<int> out;
    if (pages == QLatin1String("all")) {
        for (int i = 0; i < total; ++i) out.push_back(i);
        return out;
    }
    if (pages.contains(QLatin1Char('-'))) {
        const QStringList parts = pages.split(QLatin1Char('-'));
        if (parts.size() != 2) throw std::runtime_error("page range must be a-b: '" + u8(pages) + "'");
        const long long a = py_int_text(parts[0]);
        const long long b = py_int_text(parts[1]);
        const long long end = std::min<long long>(b, total);
        for (long long i = std::max<long long>(a, 1) - 1; i < end; ++i) out.push_back(int(i));
        return out;
    }
    const long long n = py_int_text(pages);
    if (n < 1 || n > total) throw std::runtime_error("page " + std::to_string(n) + " is out of range (1-" + std::to_string(total) + ")");
    out.push_back(int(n - 1));
    return out;
}

QString newest_download_pdf() {
    const QFileInfoList found =
        QDir(frame().HOME + QStringLiteral("/Downloads")).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (found.isEmpty()) return QString();
    QFileInfoList sorted = found;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    return sorted.first().absoluteFilePath();
}

}  // namespace

QString pdf_read_file(const QString& file_path, const QString& pages) {
    if (!frame().HAS_PDF) return pdf_missing_text();
    QString candidate = file_path;
    if (candidate.isEmpty()) {
        const Json v = location_get("active_file");
        candidate = v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
    }
    if (candidate.isEmpty()) candidate = _get_active_window_info().file;
    QString path = _resolve_path(candidate);
    if (path.isEmpty() || !path.toLower().endsWith(QStringLiteral(".pdf"))) {
        path = newest_download_pdf();
        if (path.isEmpty()) return QStringLiteral("❌ Koi PDF nahi mila. Path do ya PDF kholo.");
    }
    try {
        const auto doc = open_pdf(path);
        const int total = doc->numPages();
        const std::vector<int> picked = select_pages(pages, total);
        QStringList blocks;
        for (size_t k = 0; k < picked.size() && k < 10; ++k) {
            std::unique_ptr<Poppler::Page> page(doc->page(picked[k]));
            if (!page) throw std::runtime_error("page " + std::to_string(picked[k] + 1) + " cannot be read");
            const QString text = page->text(QRectF());
            if (text.isEmpty()) continue;
            blocks << QStringLiteral("[Page ") + QString::number(picked[k] + 1) + QStringLiteral("]\n") + zuvo::strip(text);
        }
        QString joined = blocks.join(QStringLiteral("\n\n"));
        const QString name = final_name(path);
        if (zuvo::strip(joined).isEmpty())
            return QStringLiteral("📄 ") + name + QStringLiteral(" (") + QString::number(total) +
                   QStringLiteral(" pages) — Text extract nahi ho saka (scanned PDF ho sakta hai)");
        if (zuvo::len_chars(joined) > 3000) joined = zuvo::cut_chars(joined, 3000) + QStringLiteral("...");
        return QStringLiteral("📄 ") + name + QStringLiteral(" (") + QString::number(total) + QStringLiteral(" pages):\n\n") + joined;
    } catch (const std::exception& e) {
        return QStringLiteral("❌ Error reading PDF: ") + QString::fromUtf8(e.what());
    }
}

QString pdf_get_info(const QString& file_path) {
    if (!frame().HAS_PDF) return pdf_missing_text();
    QString path;
    if (!file_path.isEmpty()) {
        path = _resolve_path(file_path);
    } else {
        const Json v = location_get("active_file");
        path = v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
    }
    if (path.isEmpty()) return QStringLiteral("❌ PDF path do");
    try {
        const auto doc = open_pdf(path);
        const qint64 bytes = QFileInfo(path).size();
        QStringList lines;
        lines << QStringLiteral("📄 ") + final_name(path);
        lines << QStringLiteral("   Pages:    ") + QString::number(doc->numPages());
        lines << QStringLiteral("   Size:     ") + kb_text(bytes) + QStringLiteral(" KB");
        const QString title = doc->info(QStringLiteral("Title"));
        const QString author = doc->info(QStringLiteral("Author"));
        const QString subject = doc->info(QStringLiteral("Subject"));
        if (!title.isEmpty()) lines << QStringLiteral("   Title:    ") + title;
        if (!author.isEmpty()) lines << QStringLiteral("   Author:   ") + author;
        if (!subject.isEmpty()) lines << QStringLiteral("   Subject:  ") + subject;
        return lines.join(QLatin1Char('\n'));
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

}  // namespace quorvane
