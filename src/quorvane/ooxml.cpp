// OOXML packages written by hand: a blank DOCX and a PPTX deck from our own template.
#include "ooxml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <stdexcept>
#include <zip.h>

#include "zuvo/output_file.h"

namespace quorvane::ooxml {

namespace {

const char* const XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const NS_P = "http://schemas.openxmlformats.org/presentationml/2006/main";
const char* const REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// XML text: escaped, characters XML cannot carry dropped.
QString esc(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        switch (u) {
            case '&': out += QLatin1String("&amp;"); break;
            case '<': out += QLatin1String("&lt;"); break;
            case '>': out += QLatin1String("&gt;"); break;
            case '"': out += QLatin1String("&quot;"); break;
            default: out += c;
        }
    }
    return out;
}

QByteArray xml(const QString& body) { return QByteArray(XML_HEAD) + body.toUtf8(); }

QString rels(const std::vector<std::pair<QString, QString>>& targets) {  // (type, target), ids rId1...
    QString s = QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    int n = 1;
    for (const auto& [type, target] : targets) {
        const QString t = type.startsWith("http") ? type : QString::fromLatin1(REL) + type;
        s += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2\" Target=\"%3\"/>").arg(n++).arg(t, target);
    }
    return s + QStringLiteral("</Relationships>");
}

QString core_props() {
    return QStringLiteral(
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>KESMAR</dc:creator></cp:coreProperties>");
}

QString app_props() {
    return QStringLiteral(
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Application>KESMAR</Application></Properties>");
}

}  // namespace

void write_package(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts) {
    // Packed in memory (a document is small), then written whole beside its place and put there.
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!buffer) throw std::runtime_error("cannot pack '" + path.toStdString() + "': " + zip_error_strerror(&ze));
    struct Buffer {
        zip_source_t* s;
        ~Buffer() { zip_source_free(s); }
    } held{buffer};
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
    if (!z) throw std::runtime_error("cannot pack '" + path.toStdString() + "': " + zip_error_strerror(&ze));
    zip_source_keep(buffer);  // the archive's close must leave the bytes to read back
    auto give_up = [&](const std::string& why) {
        zip_discard(z);
        throw std::runtime_error("cannot pack '" + path.toStdString() + "': " + why);
    };
    for (const auto& [name, data] : parts) {
        zip_source_t* s = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        if (!s) give_up(zip_strerror(z));
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            zip_source_free(s);
            give_up(zip_strerror(z));
        }
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(z) != 0) give_up(zip_strerror(z));
    QByteArray bytes;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)
        throw std::runtime_error("cannot pack '" + path.toStdString() + "'");
    bytes.resize(int(st.size));
    const zip_int64_t got = zip_source_read(buffer, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(buffer);
    if (got != zip_int64_t(bytes.size())) throw std::runtime_error("cannot pack '" + path.toStdString() + "'");
    QString why;
    if (!zuvo::write_output_file(path, bytes, &why)) throw std::runtime_error(why.toStdString());
}

// ---- DOCX -------------------------------------------------------------------------------

std::vector<std::pair<QString, QByteArray>> blank_docx() {
    const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    const QString types = QStringLiteral(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "</Types>");
    const QString root_rels = rels({{"officeDocument", "word/document.xml"},
                                    {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", "docProps/core.xml"},
                                    {"extended-properties", "docProps/app.xml"}});
    const QString doc_rels = rels({{"styles", "styles.xml"}, {"settings", "settings.xml"}});
    const QString document = QStringLiteral(
        "<w:document xmlns:w=\"%1\" xmlns:r=\"%2\"><w:body><w:p/>"
        "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
        "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
        "</w:sectPr></w:body></w:document>").arg(W, QString::fromLatin1(NS_R));
    QString headings;
    for (int level = 1; level <= 9; ++level) {
        const int size = level == 1 ? 32 : level == 2 ? 26 : 24;
        headings += QStringLiteral(
            "<w:style w:type=\"paragraph\" w:styleId=\"Heading%1\"><w:name w:val=\"heading %1\"/><w:basedOn w:val=\"Normal\"/>"
            "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"0\"/><w:outlineLvl w:val=\"%2\"/></w:pPr>"
            "<w:rPr><w:b/><w:color w:val=\"2F5496\"/><w:sz w:val=\"%3\"/></w:rPr></w:style>").arg(level).arg(level - 1).arg(size);
    }
    const QString styles = QStringLiteral(
        "<w:styles xmlns:w=\"%1\">"
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"Calibri\" w:cs=\"Calibri\"/>"
        "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-US\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
        "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"Calibri\" w:cs=\"Calibri\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>"
        "%2"
        "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/><w:semiHidden/>"
        "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
        "</w:styles>").arg(W, headings);
    const QString settings = QStringLiteral("<w:settings xmlns:w=\"%1\"><w:defaultTabStop w:val=\"720\"/><w:compat/></w:settings>").arg(W);
    return {{"[Content_Types].xml", xml(types)},      {"_rels/.rels", xml(root_rels)},
            {"word/document.xml", xml(document)},     {"word/_rels/document.xml.rels", xml(doc_rels)},
            {"word/styles.xml", xml(styles)},         {"word/settings.xml", xml(settings)},
            {"docProps/core.xml", xml(core_props())}, {"docProps/app.xml", xml(app_props())}};
}

// ---- PPTX -------------------------------------------------------------------------------

namespace {

const long long SLIDE_W = 12188952, SLIDE_H = 6858000;

QString ns_all() { return QStringLiteral("xmlns:a=\"%1\" xmlns:r=\"%2\" xmlns:p=\"%3\"").arg(NS_A, NS_R, NS_P); }

QString group_start() {
    return QStringLiteral(
        "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
        "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>");
}

QString xfrm(long long x, long long y, long long cx, long long cy) {
    return QStringLiteral("<a:xfrm><a:off x=\"%1\" y=\"%2\"/><a:ext cx=\"%3\" cy=\"%4\"/></a:xfrm>").arg(x).arg(y).arg(cx).arg(cy);
}

// A placeholder shape of a master or layout, with its place.
QString ph_shape(int id, const QString& name, const QString& ph, const QString& place, const QString& anchor, const QString& lst = {}) {
    return QStringLiteral(
        "<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"%2\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>%3</p:nvPr></p:nvSpPr>"
        "<p:spPr>%4</p:spPr><p:txBody><a:bodyPr%5/><a:lstStyle>%6</a:lstStyle><a:p><a:endParaRPr lang=\"en-US\"/></a:p></p:txBody></p:sp>")
        .arg(id).arg(name, ph, place, anchor, lst);
}

QString run_xml(const Run& r) {
    QString attrs = QStringLiteral(" lang=\"en-US\"");
    if (r.size_pt > 0) attrs += QStringLiteral(" sz=\"%1\"").arg(r.size_pt * 100);
    if (r.bold >= 0) attrs += QStringLiteral(" b=\"%1\"").arg(r.bold);
    const QString fill = r.color.isEmpty() ? QString()
                                           : QStringLiteral("<a:solidFill><a:srgbClr val=\"%1\"/></a:solidFill>").arg(r.color);
    const QString rpr = QStringLiteral("<a:rPr%1 dirty=\"0\">%2</a:rPr>").arg(attrs, fill);
    QString out;
    const QStringList lines = QString(r.text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) out += QStringLiteral("<a:br>%1</a:br>").arg(rpr);
        out += QStringLiteral("<a:r>%1<a:t>%2</a:t></a:r>").arg(rpr, esc(lines[i]));
    }
    return out;
}

QString para_xml(const Paragraph& p) {
    QString ppr;
    if (!p.align.isEmpty() || p.level0)
        ppr = QStringLiteral("<a:pPr%1%2/>")
                  .arg(p.level0 ? QStringLiteral(" lvl=\"0\"") : QString(),
                       p.align.isEmpty() ? QString() : QStringLiteral(" algn=\"%1\"").arg(p.align));
    QString runs;
    for (const Run& r : p.runs) runs += run_xml(r);
    return QStringLiteral("<a:p>%1%2</a:p>").arg(ppr, runs);
}

QString slide_xml(const Slide& s) {
    QString tree = group_start();
    const QString title_ph = s.title_layout ? QStringLiteral("<p:ph type=\"ctrTitle\"/>") : QStringLiteral("<p:ph type=\"title\"/>");
    const QString body_ph = s.title_layout ? QStringLiteral("<p:ph type=\"subTitle\" idx=\"1\"/>") : QStringLiteral("<p:ph idx=\"1\"/>");
    tree += QStringLiteral(
        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title 1\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>%1</p:nvPr></p:nvSpPr>"
        "<p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>%2</p:txBody></p:sp>").arg(title_ph, para_xml(s.title));
    QString body;
    for (const Paragraph& p : s.body) body += para_xml(p);
    if (s.body.empty()) body = QStringLiteral("<a:p/>");
    tree += QStringLiteral(
        "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"%1 2\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>%2</p:nvPr></p:nvSpPr>"
        "<p:spPr/><p:txBody><a:bodyPr%3/><a:lstStyle/>%4</p:txBody></p:sp>")
        .arg(s.title_layout ? QStringLiteral("Subtitle") : QStringLiteral("Content Placeholder"), body_ph,
             s.title_layout ? QString() : QStringLiteral(" wrap=\"square\""), body);
    if (s.number_box) {
        // 12.5 in, 6.8 in, 0.8 in x 0.4 in
        tree += QStringLiteral(
            "<p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"TextBox 3\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
            "<p:spPr>%1<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>"
            "<p:txBody><a:bodyPr wrap=\"none\"><a:spAutoFit/></a:bodyPr><a:lstStyle/>%2</p:txBody></p:sp>")
            .arg(xfrm(11430000, 6217920, 731520, 365760), para_xml(s.number));
    }
    tree += QStringLiteral("</p:spTree>");
    const QString bg = QStringLiteral("<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"%1\"/></a:solidFill><a:effectLst/></p:bgPr></p:bg>").arg(s.background);
    return QStringLiteral("<p:sld %1><p:cSld>%2%3</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>").arg(ns_all(), bg, tree);
}

QString theme_xml() {
    const QString clr = QStringLiteral(
        "<a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
        "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"44546A\"/></a:dk2>"
        "<a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
        "<a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2><a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3>"
        "<a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4><a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5>"
        "<a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6><a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink>"
        "<a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink></a:clrScheme>");
    const QString fonts = QStringLiteral(
        "<a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>"
        "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>");
    const QString ph = QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>");
    const QString grad = QStringLiteral(
        "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"67000\"/></a:schemeClr></a:gs>"
        "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"80000\"/></a:schemeClr></a:gs></a:gsLst>"
        "<a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill>");
    QString lines;
    for (int w : {6350, 12700, 19050})
        lines += QStringLiteral("<a:ln w=\"%1\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">%2<a:prstDash val=\"solid\"/><a:miter lim=\"800000\"/></a:ln>").arg(w).arg(ph);
    const QString fmt = QStringLiteral(
        "<a:fmtScheme name=\"Office\"><a:fillStyleLst>%1%2%2</a:fillStyleLst><a:lnStyleLst>%3</a:lnStyleLst>"
        "<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>"
        "<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>"
        "<a:bgFillStyleLst>%1<a:solidFill><a:schemeClr val=\"phClr\"><a:tint val=\"95000\"/></a:schemeClr></a:solidFill>%2</a:bgFillStyleLst>"
        "</a:fmtScheme>").arg(ph, grad, lines);
    return QStringLiteral("<a:theme xmlns:a=\"%1\" name=\"Office Theme\"><a:themeElements>%2%3%4</a:themeElements>"
                          "<a:objectDefaults/><a:extraClrSchemeLst/></a:theme>").arg(NS_A, clr, fonts, fmt);
}

QString text_level(int size, const QString& font, bool centred = false) {
    return QStringLiteral(
        "<a:lvl1pPr marL=\"0\" indent=\"0\" algn=\"%1\"><a:lnSpc><a:spcPct val=\"90000\"/></a:lnSpc><a:spcBef><a:spcPts val=\"600\"/></a:spcBef>"
        "<a:buNone/><a:defRPr sz=\"%2\" kern=\"1200\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"
        "<a:latin typeface=\"%3\"/><a:ea typeface=\"%3\"/><a:cs typeface=\"%3\"/></a:defRPr></a:lvl1pPr>")
        .arg(centred ? "ctr" : "l").arg(size).arg(font);
}

QString master_xml() {
    QString tree = group_start();
    tree += ph_shape(2, "Title Placeholder 1", "<p:ph type=\"title\"/>", xfrm(838200, 365125, 10512552, 1325563), " anchor=\"ctr\"");
    tree += ph_shape(3, "Text Placeholder 2", "<p:ph type=\"body\" idx=\"1\"/>", xfrm(838200, 1825625, 10512552, 4351338), "");
    tree += QStringLiteral("</p:spTree>");
    const QString styles = QStringLiteral(
        "<p:txStyles><p:titleStyle>%1</p:titleStyle><p:bodyStyle>%2</p:bodyStyle>"
        "<p:otherStyle><a:defPPr><a:defRPr lang=\"en-US\"/></a:defPPr>%3</p:otherStyle></p:txStyles>")
        .arg(text_level(4400, "+mj-lt"), text_level(2800, "+mn-lt"), text_level(1800, "+mn-lt"));
    return QStringLiteral(
        "<p:sldMaster %1><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>%2</p:cSld>"
        "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" "
        "accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
        "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/><p:sldLayoutId id=\"2147483650\" r:id=\"rId2\"/></p:sldLayoutIdLst>"
        "%3</p:sldMaster>").arg(ns_all(), tree, styles);
}

QString layout_xml(bool title) {
    QString tree = group_start();
    if (title) {
        tree += ph_shape(2, "Title 1", "<p:ph type=\"ctrTitle\"/>", xfrm(1524000, 1122363, 9140952, 2387600), " anchor=\"b\"",
                         "<a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"6000\"/></a:lvl1pPr>");
        tree += ph_shape(3, "Subtitle 2", "<p:ph type=\"subTitle\" idx=\"1\"/>", xfrm(1524000, 3602038, 9140952, 1655762), "",
                         "<a:lvl1pPr marL=\"0\" indent=\"0\" algn=\"ctr\"><a:buNone/><a:defRPr sz=\"2400\"/></a:lvl1pPr>");
    } else {
        tree += ph_shape(2, "Title 1", "<p:ph type=\"title\"/>", xfrm(838200, 365125, 10512552, 1325563), " anchor=\"ctr\"");
        tree += ph_shape(3, "Content Placeholder 2", "<p:ph idx=\"1\"/>", xfrm(838200, 1825625, 10512552, 4351338), "");
    }
    tree += QStringLiteral("</p:spTree>");
    return QStringLiteral("<p:sldLayout %1 type=\"%2\" preserve=\"1\"><p:cSld name=\"%3\">%4</p:cSld>"
                          "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>")
        .arg(ns_all(), title ? "title" : "obj", title ? "Title Slide" : "Title and Content", tree);
}

}  // namespace

std::vector<std::pair<QString, QByteArray>> deck(const std::vector<Slide>& slides) {
    const QString CT = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.");
    QString types = QStringLiteral(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"%1presentation.main+xml\"/>"
        "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"%1slideMaster+xml\"/>"
        "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"%1slideLayout+xml\"/>"
        "<Override PartName=\"/ppt/slideLayouts/slideLayout2.xml\" ContentType=\"%1slideLayout+xml\"/>"
        "<Override PartName=\"/ppt/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>").arg(CT);
    std::vector<std::pair<QString, QString>> pres_rels = {{"slideMaster", "slideMasters/slideMaster1.xml"}, {"theme", "theme/theme1.xml"}};
    QString ids;
    std::vector<std::pair<QString, QByteArray>> parts;
    for (size_t i = 0; i < slides.size(); ++i) {
        const QString n = QString::number(i + 1);
        types += QStringLiteral("<Override PartName=\"/ppt/slides/slide%1.xml\" ContentType=\"%2slide+xml\"/>").arg(n, CT);
        pres_rels.emplace_back("slide", "slides/slide" + n + ".xml");
        ids += QStringLiteral("<p:sldId id=\"%1\" r:id=\"rId%2\"/>").arg(256 + i).arg(pres_rels.size());
        parts.emplace_back("ppt/slides/slide" + n + ".xml", xml(slide_xml(slides[i])));
        parts.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels",
                           xml(rels({{"slideLayout", slides[i].title_layout ? "../slideLayouts/slideLayout1.xml" : "../slideLayouts/slideLayout2.xml"}})));
    }
    types += QStringLiteral("</Types>");
    const QString pres = QStringLiteral(
        "<p:presentation %1 saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
        "%2<p:sldSz cx=\"%3\" cy=\"%4\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
        "<p:defaultTextStyle><a:defPPr><a:defRPr lang=\"en-US\"/></a:defPPr></p:defaultTextStyle></p:presentation>")
        .arg(ns_all(), ids.isEmpty() ? QString() : "<p:sldIdLst>" + ids + "</p:sldIdLst>").arg(SLIDE_W).arg(SLIDE_H);
    std::vector<std::pair<QString, QByteArray>> head = {
        {"[Content_Types].xml", xml(types)},
        {"_rels/.rels", xml(rels({{"officeDocument", "ppt/presentation.xml"},
                                  {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", "docProps/core.xml"},
                                  {"extended-properties", "docProps/app.xml"}}))},
        {"docProps/core.xml", xml(core_props())},
        {"docProps/app.xml", xml(app_props())},
        {"ppt/presentation.xml", xml(pres)},
        {"ppt/_rels/presentation.xml.rels", xml(rels(pres_rels))},
        {"ppt/slideMasters/slideMaster1.xml", xml(master_xml())},
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
         xml(rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"slideLayout", "../slideLayouts/slideLayout2.xml"}, {"theme", "../theme/theme1.xml"}}))},
        {"ppt/slideLayouts/slideLayout1.xml", xml(layout_xml(true))},
        {"ppt/slideLayouts/_rels/slideLayout1.xml.rels", xml(rels({{"slideMaster", "../slideMasters/slideMaster1.xml"}}))},
        {"ppt/slideLayouts/slideLayout2.xml", xml(layout_xml(false))},
        {"ppt/slideLayouts/_rels/slideLayout2.xml.rels", xml(rels({{"slideMaster", "../slideMasters/slideMaster1.xml"}}))},
        {"ppt/theme/theme1.xml", xml(theme_xml())},
    };
    head.insert(head.end(), parts.begin(), parts.end());
    return head;
}

}  // namespace quorvane::ooxml
