#include "studio_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "calvast/site_check.h"
#include "calvast/store.h"

namespace calvast::test {

void StudioTest::SetUp() {
    HomeTest::SetUp();
    root_ = home().file("app/Projects/Studio");
    set_studio_dir(root_);
    zuvo::set_clock(&clock_);
}

void StudioTest::TearDown() {
    zuvo::set_clock(nullptr);
    set_studio_dir(QString());
    set_program_dir(QString());
    set_node_program(QString());
    set_node_timeout_ms(0);
    HomeTest::TearDown();
}

void StudioTest::write_files(const QString& dir, const std::map<QString, QByteArray>& files) {
    for (const auto& [rel, content] : files) {
        const QString p = QDir(dir).filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    }
}

QByteArray StudioTest::read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString good_html(const QString& body_extra) {
    return "<!DOCTYPE html>\n<html><head><title>Bean There</title>"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<link rel=\"stylesheet\" href=\"style.css\"></head><body>\n<main id=\"hero\" class=\"hero dark\">" +
           QString("Fresh coffee roasted every morning in the heart of the old town. ").repeated(8) + "</main>" +
           body_extra + "<script src=\"script.js\" defer></script></body></html>\n";
}

QByteArray good_css() {
    return QByteArray(":root{--bg:#1b1410;--fg:#f4ead7;}\n") +
           QByteArray("body{margin:0;font-family:Georgia,serif;background:var(--bg);color:var(--fg);}\n").repeated(5);
}

using zuvo::Json;

Json ev(Json e) { return Json{{"event", std::move(e)}}; }
Json tool(const char* label) { return ev({{"type", "tool"}, {"label", label}}); }
Json result(const std::string& summary, bool ok) { return ev({{"type", "tool_result"}, {"summary", summary}, {"ok", ok}}); }
Json write(const char* rel, const QByteArray& content) { return Json{{"write", rel}, {"content", content.toStdString()}}; }
Json done(const char* summary) { return ev({{"type", "done"}, {"summary", summary}}); }
Json hang() { return Json{{"hang", true}}; }

Json good_site_steps() {
    return Json::array({tool("Writing index.html"), write("index.html", good_html().toUtf8()), result("Created index.html"),
                        tool("Creating style.css"), write("style.css", good_css()), result("Created style.css"),
                        tool("Writing script.js"),
                        write("script.js", "document.getElementById('hero').classList.add('on');\n"),
                        result("Wrote script.js")});
}

Json with(Json steps, std::initializer_list<Json> more) {
    for (const Json& s : more) steps.push_back(s);
    return steps;
}

}  // namespace calvast::test
