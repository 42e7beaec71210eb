// File merging: texts with a header per file, PDFs page after page, workbooks sheet by sheet.
// Every input is read before the output is written, so an output may also be an input; the
// output is written whole beside its place and put there only when complete.
#include <QFile>
#include <QFileInfo>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

#include "internal.h"
#include "quorvane.h"
#include "xlsx.h"
#include "zuvo/output_file.h"
#include "zuvo/text.h"

namespace quorvane {

using zuvo::u8;

namespace {

// UTF-8 with every byte that starts no valid sequence left out.
QByteArray drop_invalid_utf8(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.constData());
    const int n = in.size();
    int i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int len = 0;
        unsigned int cp = 0;
        if (c < 0x80) { len = 1; cp = c; }
        else if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (ok && len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok && len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ok = false;
        if (!ok) {
            ++i;
            continue;
        }
        out.append(in.constData() + i, len);
        i += len;
    }
    return out;
}

// Every line break in the Windows form.
QByteArray crlf(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size() + in.size() / 16);
    for (int i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\r') {
            out.append("\r\n");
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out.append("\r\n");
        } else {
            out.append(c);
        }
    }
    return out;
}

QString merge_text(const QStringList& paths, int count, const QString& output) {
    const QByteArray rule(50, '=');
    QByteArray data;
    for (const QString& p : paths) {
        data += "\r\n" + rule + "\r\n" + final_name(p).toUtf8() + "\r\n" + rule + "\r\n";
        QFile f(p);
        if (QFileInfo(p).isDir() || !f.open(QIODevice::ReadOnly)) continue;
        const QByteArray raw = f.readAll();
        if (f.error() != QFileDevice::NoError) continue;
        data += crlf(drop_invalid_utf8(raw));
    }
    QString why;
    if (!zuvo::write_output_file(output, data, &why)) throw std::runtime_error(u8(why));
    return QStringLiteral("✅ ") + QString::number(count) + QStringLiteral(" files merge ho gayi: ") + output;
}

QString merge_pdf(const QStringList& paths, const QString& output) {
    if (!frame().HAS_PDF) return pdf_missing_text();
    std::vector<std::shared_ptr<QPDF>> inputs;
    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper target(merged);
    int appended = 0;
    for (const QString& p : paths) {
        if (!p.toLower().endsWith(QStringLiteral(".pdf"))) continue;
        auto in = std::make_shared<QPDF>();
        const QByteArray name = QFile::encodeName(p);
        in->processFile(name.constData());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*in).getAllPages()) target.addPage(page, false);
        inputs.push_back(in);
        ++appended;
    }
    zuvo::OutputFile out(output);
    if (!out.open()) throw std::runtime_error(u8(out.error()));
    // The writer gets a stream of its own over the part; what it leaves unflushed is checked here.
    FILE* stream = ::fdopen(::dup(out.fd()), "wb");
    if (!stream) throw std::runtime_error(u8(zuvo::errno_text(errno, output)));
    const QByteArray description = QFile::encodeName(output);
    try {
        QPDFWriter w(merged, description.constData(), stream, false);
        w.write();
    } catch (...) {
        std::fclose(stream);
        throw;
    }
    errno = 0;
    const bool flushed = std::fflush(stream) == 0;
    const int e = errno;
    if (std::fclose(stream) != 0 || !flushed) throw std::runtime_error(u8(zuvo::errno_text(e ? e : EIO, output)));
    if (out.commit() != zuvo::OutputFile::Put::Done) throw std::runtime_error(u8(out.error()));
    return QStringLiteral("✅ ") + QString::number(appended) + QStringLiteral(" PDFs merge ho gayi: ") + output;
}

QString merge_excel(const QStringList& paths, int count, const QString& output) {
    if (!frame().HAS_XLSX) return xlsx_missing_text();
    struct Named {
        QString title;
        xlsx::Sheet sheet;
    };
    std::vector<Named> all;
    for (const QString& p : paths) {
        QString stem = final_name(p);
        const int dot = stem.lastIndexOf(QLatin1Char('.'));
        if (dot > 0) stem = stem.left(dot);
        for (xlsx::Sheet& s : xlsx::read_workbook(p))
            all.push_back({zuvo::cut_chars(stem + QLatin1Char('_') + s.title, 31), std::move(s)});
    }
    zuvo::OutputFile out(output);
    if (!out.open()) throw std::runtime_error(u8(out.error()));
    lxw_workbook* wb = workbook_new(QFile::encodeName(out.part_path()).constData());
    if (!wb) throw std::runtime_error("cannot create the workbook '" + u8(output) + "'");
    // A refused sheet ends the merge: the workbook is closed into the part, which goes.
    try {
        for (const Named& n : all) {
            const QByteArray title = n.title.toUtf8();
            const lxw_error bad = workbook_validate_sheet_name(wb, title.constData());
            if (bad != LXW_NO_ERROR) throw std::runtime_error(std::string(lxw_strerror(bad)) + ": '" + title.toStdString() + "'");
            lxw_worksheet* ws = workbook_add_worksheet(wb, title.constData());
            if (!ws) throw std::runtime_error("cannot add the sheet '" + title.toStdString() + "'");
            for (const xlsx::Cell& c : n.sheet.cells) {
                lxw_error e = LXW_NO_ERROR;
                if (c.value.is_boolean())
                    e = worksheet_write_boolean(ws, lxw_row_t(c.row), lxw_col_t(c.col), c.value.get<bool>() ? 1 : 0, nullptr);
                else if (c.value.is_number())
                    e = worksheet_write_number(ws, lxw_row_t(c.row), lxw_col_t(c.col), c.value.get<double>(), nullptr);
                else if (c.value.is_string())
                    e = worksheet_write_string(ws, lxw_row_t(c.row), lxw_col_t(c.col), c.value.get<std::string>().c_str(), nullptr);
                if (e != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(e));
            }
        }
    } catch (...) {
        workbook_close(wb);
        throw;
    }
    xlsx::close_into(wb, out);
    if (out.commit() != zuvo::OutputFile::Put::Done) throw std::runtime_error(u8(out.error()));
    return QStringLiteral("✅ ") + QString::number(count) + QStringLiteral(" Excel files merge ho gayi: ") + output;
}

// What a suffix names: the kind's name and the merge that makes it (empty when none does).
struct NamedKind {
    QString name, merge;
};
std::optional<NamedKind> named_kind(const QString& suffix) {
    static const std::vector<std::pair<QStringList, NamedKind>> kinds = {
        {{".pdf"}, {"PDF", "pdf"}},
        {{".xlsx"}, {"Excel workbook", "excel"}},
        {{".xls", ".xlsm", ".xlsb", ".ods"}, {"spreadsheet", ""}},
        {{".docx", ".doc", ".odt", ".rtf"}, {"Word document", ""}},
        {{".pptx", ".ppt", ".odp"}, {"presentation", ""}},
        {{".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif", ".tiff", ".webp", ".heic"}, {"image", ""}},
        {{".zip", ".7z", ".rar", ".gz", ".tgz", ".bz2", ".xz", ".tar"}, {"archive", ""}},
    };
    for (const auto& [suffixes, kind] : kinds)
        if (suffixes.contains(suffix)) return kind;
    return std::nullopt;
}

// An output named as another kind than the merge makes: the refusal, before anything is written.
std::optional<QString> misnamed_output(const QString& output, const QString& merge_type) {
    const QString suffix = kind_text(output);
    const auto named = named_kind(suffix);
    struct Made {
        const char* type;
        const char* what;
        const char* suffix;
    };
    static const Made made[] = {{"text", "text file", ".txt"}, {"pdf", "PDF", ".pdf"}, {"excel", "Excel workbook (.xlsx)", ".xlsx"}};
    const Made* m = nullptr;
    for (const Made& x : made)
        if (merge_type == QLatin1String(x.type)) m = &x;
    if (!m) return std::nullopt;
    // A text merge takes any name that names no other kind; the others their own suffix or none.
    const bool fits = merge_type == QLatin1String("text") ? !named : (suffix.isEmpty() || suffix == QLatin1String(m->suffix));
    if (fits) return std::nullopt;
    QString text = QStringLiteral("❌ output_path '") + output + QStringLiteral("' ") + (named ? named->name : suffix) +
                   QStringLiteral(" ka naam hai, par merge_type '") + merge_type + QStringLiteral("' ") + QLatin1String(m->what) +
                   QStringLiteral(" banata hai — kuch nahi likha. ");
    if (named && !named->merge.isEmpty())
        text += QStringLiteral("merge_type '") + named->merge + QStringLiteral("' do, ya naam ") + QLatin1String(m->suffix) +
                QStringLiteral(" se khatam karo");
    else
        text += QStringLiteral("Naam ") + QLatin1String(m->suffix) + QStringLiteral(" se khatam karo");
    return text;
}

}  // namespace

QString file_merge(const Json& files, const QString& output_path, const QString& merge_type) {
    QStringList passed, resolved, missing;
    for (const Json& f : files) {
        if (!f.is_string()) throw ToolError("file_merge(): every entry of 'files' must be a string");
        const QString name = zuvo::qs(f.get<std::string>());
        passed << name;
        const QString r = _resolve_path(name);
        resolved << r;
        if (r.isEmpty()) missing << name;
    }
    if (!missing.isEmpty()) return QStringLiteral("❌ Files nahi mili: ") + missing.join(QStringLiteral(", "));
    if (const auto refused = misnamed_output(output_path, merge_type)) return *refused;
    try {
        if (merge_type == QLatin1String("text")) return merge_text(resolved, passed.size(), output_path);
        if (merge_type == QLatin1String("pdf")) return merge_pdf(resolved, output_path);
        if (merge_type == QLatin1String("excel")) return merge_excel(resolved, passed.size(), output_path);
        return QStringLiteral("❌ merge_type: text/pdf/excel");
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

}  // namespace quorvane
