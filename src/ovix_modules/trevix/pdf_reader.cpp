#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <random>

#include "docs/docs_ops.h"
#include "trevix/files.h"
#include "trevix/module.h"
#include "trevix/vision.h"
#include "zuvo/image_file.h"
#include "zuvo/log.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

QString install_text() { return QStringLiteral("PDF read failed. Install: sudo apt install libpoppler-qt5-1"); }

void method_layout(const QString& path, QString& text) {
    const auto doc = docs::ops().open_pdf(path);
    for (int i = 0; i < doc->pages(); ++i) {
        const QString t = doc->text(i, true);
        if (!t.isEmpty()) text += t + QStringLiteral("\n\n");
    }
}

void method_plain(const QString& path, QString& text) {
    const auto doc = docs::ops().open_pdf(path);
    for (int i = 0; i < doc->pages(); ++i) text += doc->text(i, false) + QStringLiteral("\n\n");
}

// The pdftotext program, when it is installed.
bool method_raw(const QString& path, QString& text) {
    auto& runner = zuvo::platform::program_runner();
    const QString exe = runner.find(QStringLiteral("pdftotext"));
    if (exe.isEmpty()) return false;
    const auto out = runner.run(exe, {QStringLiteral("-raw"), path, QStringLiteral("-")}, 120000);
    if (!out.succeeded()) throw std::runtime_error(zuvo::u8(QString::fromUtf8(out.err).trimmed()));
    for (const QString& page : QString::fromUtf8(out.out).split(QLatin1Char('\f')))
        text += page + QStringLiteral("\n\n");
    return true;
}

bool blank(const QString& t) { return zuvo::strip(t).isEmpty(); }

std::mutex& draw_lock() {
    static std::mutex m;
    return m;
}
PDFReader::Draw& draw_fn() {
    static PDFReader::Draw d;
    return d;
}

std::vector<int> random_draw(int count, int k) {
    static std::mt19937 gen{std::random_device{}()};
    std::vector<int> idx(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) idx[size_t(i)] = i;
    std::shuffle(idx.begin(), idx.end(), gen);
    idx.resize(size_t(k));
    return idx;
}

// Python str.split(): runs of white space, none at the ends.
QStringList py_split(const QString& text) {
    QStringList out;
    QString cur;
    const auto cps = text.toUcs4();
    for (uint cp : cps) {
        if (zuvo::is_py_space(cp)) {
            if (!cur.isEmpty()) out << cur;
            cur.clear();
        } else {
            cur += QString::fromUcs4(&cp, 1);
        }
    }
    if (!cur.isEmpty()) out << cur;
    return out;
}

QStringList sentences(const QString& text, int longer_than) {
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char('.'))) {
        const QString s = zuvo::strip(piece);
        if (zuvo::len_chars(s) > longer_than) out << s;
    }
    return out;
}

}  // namespace

QString PDFReader::extract(const QString& path) {
    if (!QFileInfo::exists(path)) return QStringLiteral("File not found: ") + path;
    QString text;
    struct M {
        const char* label;
        std::function<bool()> run;
    };
    const std::vector<M> methods = {
        {"poppler layout", [&] { method_layout(path, text); return true; }},
        {"poppler text", [&] { method_plain(path, text); return true; }},
        {"pdftotext", [&] { return method_raw(path, text); }},
    };
    for (const M& m : methods) {
        try {
            if (!m.run()) continue;
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[PDF]"), QLatin1String(m.label) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        if (!blank(text)) return zuvo::strip(text);
    }
    if (!api_key().isEmpty()) {
        // The page images have fixed names: one model reading at a time.
        static std::mutex reading;
        std::lock_guard<std::mutex> one(reading);
        try {
            const auto doc = docs::ops().open_pdf(path);
            QStringList pages;
            const int n = std::min(4, doc->pages());
            for (int i = 0; i < n; ++i) {
                const QImage img = doc->render(i, 150);
                const QString file = QDir(CAM_DIR()).filePath(QStringLiteral("pdf_pg_%1.png").arg(i));
                if (!zuvo::platform::save_image_file(img, file, "PNG")) throw std::runtime_error("render failed");
                pages << _analyze_image_with_gemini(file, QStringLiteral("Extract all text from this PDF page. Preserve structure."));
            }
            return pages.join(QStringLiteral("\n\n"));
        } catch (...) {
            // the model could not read it: the install hint below is the answer
        }
    }
    return install_text();
}

Located PDFReader::find_and_extract(const QString& path_or_name) {
    if (QFileInfo::exists(path_or_name)) return {path_or_name, extract(path_or_name)};
    const QStringList found = FileBrowser::find_file(path_or_name, 3);
    if (found.isEmpty()) return {std::nullopt, QStringLiteral("Not found: ") + path_or_name};
    QString chosen = found.first();
    for (const QString& p : found)
        if (p.toLower().endsWith(QLatin1String(".pdf"))) {
            chosen = p;
            break;
        }
    return {chosen, extract(chosen)};
}

QString PDFReader::summarize(const QString& text, long long n) {
    const QStringList cands = sentences(text, 30);
    if (cands.isEmpty()) return zuvo::cut_chars(text, 500);
    std::map<QString, long long> counts;
    for (const QString& w : py_split(text.toLower()))
        if (zuvo::len_chars(w) > 4) ++counts[w];
    std::vector<std::pair<long long, QString>> scored;
    for (const QString& s : cands) {
        long long score = 0;
        for (const QString& w : py_split(s)) {
            const auto it = counts.find(w.toLower());
            if (it != counts.end()) score += it->second;
        }
        scored.emplace_back(score, s);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second.toUcs4() > b.second.toUcs4();
    });
    QStringList kept;
    for (size_t i = 0; i < scored.size() && (long long)i < n; ++i) kept << scored[i].second;
    return kept.join(QStringLiteral(". ")) + QLatin1Char('.');
}

std::vector<QuizItem> PDFReader::quiz(const QString& text, long long n) {
    const QStringList cands = sentences(text, 50);
    if (cands.isEmpty()) return {};
    const int k = int(std::max<long long>(0, std::min<long long>(n, cands.size())));
    Draw draw;
    {
        std::lock_guard<std::mutex> l(draw_lock());
        draw = draw_fn();
    }
    const std::vector<int> picked = draw ? draw(cands.size(), k) : random_draw(cands.size(), k);
    std::vector<QuizItem> out;
    int p = 0;
    for (int idx : picked) {
        ++p;
        const QString s = cands.value(idx);
        const QStringList tokens = py_split(s);
        if (tokens.size() < 8) continue;
        const QString answer = tokens[tokens.size() / 2];
        QString q = s;
        const int at = q.indexOf(answer);
        if (at >= 0) q.replace(at, answer.size(), QStringLiteral("_____"));
        out.push_back({QStringLiteral("Q%1: ").arg(p) + q, answer});
    }
    return out;
}

void PDFReader::set_draw(Draw draw) {
    std::lock_guard<std::mutex> l(draw_lock());
    draw_fn() = std::move(draw);
}

}  // namespace trevix
