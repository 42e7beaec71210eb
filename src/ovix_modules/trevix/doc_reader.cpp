#include <QFileInfo>
#include <QXmlStreamReader>
#include <memory>
#include <stdexcept>

#include "docs/docs_ops.h"
#include "trevix/files.h"
#include "trevix/module.h"
#include "zuvo/office_word.h"
#include "zuvo/os.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

struct Node {
    QString name;  // local name: "p", "t", "tbl", ...
    QString text;  // character data of a "t" element
    std::vector<std::unique_ptr<Node>> kids;
};

QByteArray read_entry(const QString& path, const char* entry) { return docs::ops().zip_entry(path, entry); }

std::unique_ptr<Node> parse_xml(const QByteArray& xml) {
    auto root = std::make_unique<Node>();
    std::vector<Node*> stack{root.get()};
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            auto n = std::make_unique<Node>();
            n->name = r.name().toString();
            Node* raw = n.get();
            stack.back()->kids.push_back(std::move(n));
            stack.push_back(raw);
        } else if (r.isEndElement()) {
            if (stack.size() > 1) stack.pop_back();
        } else if (r.isCharacters() && stack.back()->name == QLatin1String("t")) {
            stack.back()->text += r.text();
        }
    }
    if (r.hasError()) throw std::runtime_error("XML error: " + zuvo::u8(r.errorString()));
    return root;
}

// A paragraph's text: its runs' texts, tabs and breaks, nested tables left out.
void para_text(const Node& n, QString& out) {
    for (const auto& k : n.kids) {
        if (k->name == QLatin1String("t")) out += k->text;
        else if (k->name == QLatin1String("tab")) out += QLatin1Char('\t');
        else if (k->name == QLatin1String("br") || k->name == QLatin1String("cr")) out += QLatin1Char('\n');
        else if (k->name == QLatin1String("tbl") || k->name == QLatin1String("pPr") || k->name == QLatin1String("rPr")) continue;
        else para_text(*k, out);
    }
}

const Node* child(const Node& n, const char* name) {
    for (const auto& k : n.kids)
        if (k->name == QLatin1String(name)) return k.get();
    return nullptr;
}

QString docx_text(const QString& path) {
    const auto root = parse_xml(read_entry(path, "word/document.xml"));
    const Node* doc = child(*root, "document");
    const Node* body = doc ? child(*doc, "body") : nullptr;
    if (!body) throw std::runtime_error("the document has no body");
    QStringList lines;
    for (const auto& k : body->kids)
        if (k->name == QLatin1String("p")) {
            QString t;
            para_text(*k, t);
            lines << t;
        }
    for (const auto& tbl : body->kids) {
        if (tbl->name != QLatin1String("tbl")) continue;
        for (const auto& tr : tbl->kids) {
            if (tr->name != QLatin1String("tr")) continue;
            QStringList cells;
            for (const auto& tc : tr->kids) {
                if (tc->name != QLatin1String("tc")) continue;
                QStringList paras;
                for (const auto& p : tc->kids)
                    if (p->name == QLatin1String("p")) {
                        QString t;
                        para_text(*p, t);
                        paras << t;
                    }
                cells << paras.join(QLatin1Char('\n'));
            }
            lines << cells.join(QStringLiteral(" | "));
        }
    }
    return zuvo::strip(lines.join(QLatin1Char('\n')));
}

}  // namespace

QString DocReader::extract(const QString& path) {
    if (!QFileInfo::exists(path)) return QStringLiteral("File not found: ") + path;
    const QString ext = extension_of(path);
    // A DOCX package is read as one whatever its name; a .doc goes to Word.
    const ContentKind kind = content_kind(path);
    if (kind == ContentKind::Word || (ext == QLatin1String(".docx") && kind != ContentKind::OldOffice)) {
        if (!flags().DOCX_OK) return QStringLiteral("❌ libzip not installed. Bol: 'sudo apt install libzip4'");
        try {
            return docx_text(path);
        } catch (const std::exception& e) {
            return QStringLiteral("❌ Error reading .docx file: ") + QString::fromUtf8(e.what());
        }
    }
    if (ext == QLatin1String(".doc") || ext == QLatin1String(".docx")) {
        if (!zuvo::platform::is_windows()) return QStringLiteral("❌ .doc reading only supported on Windows");
        if (!flags().COM_OK) return QStringLiteral("❌ pywin32 not installed. Bol: 'pip install pywin32'");
        try {
            // A hidden Word of our own: open, read, close, quit.
            zuvo::platform::WordAutomation& word = zuvo::platform::word_automation();
            word.prepare_thread();
            const auto app = word.create();
            app->set_visible(false);
            const auto doc = app->open_document(QFileInfo(path).absoluteFilePath());
            const QString text = doc->content_text();
            doc->close();
            app->quit();
            return zuvo::strip(text);
        } catch (const std::exception& e) {
            return QStringLiteral("❌ Error reading .doc file: ") + QString::fromUtf8(e.what());
        }
    }
    return QStringLiteral("❌ Unsupported file type: ") + ext;
}

Located DocReader::find_and_extract(const QString& path_or_name) {
    if (QFileInfo::exists(path_or_name)) return {path_or_name, extract(path_or_name)};
    const QStringList found = FileBrowser::find_file(path_or_name, 3);
    if (found.isEmpty()) return {std::nullopt, QStringLiteral("Not found: ") + path_or_name};
    QString chosen = found.first();
    for (const QString& p : found) {
        const QString l = p.toLower();
        if (l.endsWith(QLatin1String(".docx")) || l.endsWith(QLatin1String(".doc"))) {
            chosen = p;
            break;
        }
    }
    return {chosen, extract(chosen)};
}

}  // namespace trevix
