#include "xlsx.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <map>
#include <xlsxwriter.h>
#include <zip.h>

#include "zuvo/output_file.h"
#include "zuvo/text.h"

namespace quorvane::xlsx {

using zuvo::Json;

namespace {

QByteArray read_entry(zip_t* z, const QString& name, bool required) {
    zip_stat_t st;
    if (zip_stat(z, name.toUtf8().constData(), 0, &st) != 0) {
        if (required) throw std::runtime_error("not an XLSX workbook: '" + zuvo::u8(name) + "' is missing");
        return QByteArray();
    }
    zip_file_t* f = zip_fopen(z, name.toUtf8().constData(), 0);
    if (!f) throw std::runtime_error(zip_strerror(z));
    QByteArray data;
    char buf[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            const std::string why = zip_file_strerror(f);
            zip_fclose(f);
            throw std::runtime_error(why);
        }
        if (n == 0) break;
        data.append(buf, int(n));
    }
    zip_fclose(f);
    return data;
}

QString local(const QXmlStreamReader& x) { return x.name().toString(); }

// Text of every <t> inside the current element (skipping phonetic runs), up to its end.
QString collect_text(QXmlStreamReader& x, const QString& end) {
    QString out;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (local(x) == QLatin1String("rPh")) ++phonetic;
            else if (local(x) == QLatin1String("t") && phonetic == 0) out += x.readElementText();
        } else if (x.isEndElement()) {
            if (local(x) == QLatin1String("rPh")) --phonetic;
            else if (local(x) == end) break;
        }
    }
    return out;
}

QString resolve_target(const QString& target) {
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    QString t = target;
    QString base = QStringLiteral("xl");
    while (t.startsWith(QStringLiteral("../"))) {
        t = t.mid(3);
        base.clear();
    }
    return base.isEmpty() ? t : base + QLatin1Char('/') + t;
}

}  // namespace

void close_into(lxw_workbook* wb, zuvo::OutputFile& out) {
    errno = 0;
    const lxw_error e = workbook_close(wb);
    const int system = errno;
    if (e == LXW_NO_ERROR) return;
    // The library says only that a file operation failed; the system says which.
    if (system != 0 && system != ENOENT) throw std::runtime_error(zuvo::u8(zuvo::errno_text(system, out.path())));
    throw std::runtime_error(std::string("the workbook could not be saved: ") + lxw_strerror(e));
}

bool parse_address(const QString& ref, int* row, int* col) {
    int i = 0, c = 0, r = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit()) return false;
        r = r * 10 + (ref[i].unicode() - '0');
    }
    if (r < 1 || c < 1) return false;
    *row = r - 1;
    *col = c - 1;
    return true;
}

std::vector<Sheet> read_workbook(const QString& path) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string why = std::string("File is not a zip file: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw std::runtime_error(why);
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};

    std::map<QString, QString> rels;
    {
        QXmlStreamReader x(read_entry(z, QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && local(x) == QLatin1String("Relationship"))
                rels[x.attributes().value(QStringLiteral("Id")).toString()] = x.attributes().value(QStringLiteral("Target")).toString();
        }
    }
    std::vector<std::pair<QString, QString>> sheets;  // title, entry
    {
        QXmlStreamReader x(read_entry(z, QStringLiteral("xl/workbook.xml"), true));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && local(x) == QLatin1String("sheet")) {
                QString rid;
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == QLatin1String("id")) rid = a.value().toString();
                const auto it = rels.find(rid);
                if (it == rels.end()) throw std::runtime_error("not an XLSX workbook: a sheet without its part");
                sheets.emplace_back(x.attributes().value(QStringLiteral("name")).toString(), resolve_target(it->second));
            }
        }
        if (x.hasError()) throw std::runtime_error("damaged workbook: " + zuvo::u8(x.errorString()));
    }
    std::vector<QString> shared;
    {
        QXmlStreamReader x(read_entry(z, QStringLiteral("xl/sharedStrings.xml"), false));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && local(x) == QLatin1String("si")) shared.push_back(collect_text(x, QStringLiteral("si")));
        }
    }
    std::vector<Sheet> out;
    for (const auto& [title, entry] : sheets) {
        Sheet sheet;
        sheet.title = title;
        QXmlStreamReader x(read_entry(z, entry, true));
        while (!x.atEnd()) {
            x.readNext();
            if (!(x.isStartElement() && local(x) == QLatin1String("c"))) continue;
            const QString ref = x.attributes().value(QStringLiteral("r")).toString();
            const QString type = x.attributes().value(QStringLiteral("t")).toString();
            QString v;
            bool have_v = false;
            QString inline_text;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && local(x) == QLatin1String("v")) {
                    v = x.readElementText();
                    have_v = true;
                } else if (x.isStartElement() && local(x) == QLatin1String("is")) {
                    inline_text = collect_text(x, QStringLiteral("is"));
                    have_v = true;
                } else if (x.isEndElement() && local(x) == QLatin1String("c")) {
                    break;
                }
            }
            Cell cell;
            if (!parse_address(ref, &cell.row, &cell.col)) continue;
            if (!have_v) continue;  // empty, or a formula never calculated
            if (type == QLatin1String("s")) {
                const int i = v.toInt();
                if (i < 0 || size_t(i) >= shared.size()) throw std::runtime_error("damaged workbook: bad shared string");
                cell.value = zuvo::u8(shared[size_t(i)]);
            } else if (type == QLatin1String("inlineStr")) {
                cell.value = zuvo::u8(inline_text);
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                cell.value = zuvo::u8(v);
            } else if (type == QLatin1String("b")) {
                cell.value = v.trimmed() == QLatin1String("1");
            } else {
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (!ok) continue;
                cell.value = d;
            }
            sheet.cells.push_back(std::move(cell));
        }
        if (x.hasError()) throw std::runtime_error("damaged worksheet: " + zuvo::u8(x.errorString()));
        std::stable_sort(sheet.cells.begin(), sheet.cells.end(),
                         [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
        out.push_back(std::move(sheet));
    }
    return out;
}

}  // namespace quorvane::xlsx
