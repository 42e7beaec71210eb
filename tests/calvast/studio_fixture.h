#pragma once
// A studio root inside the test's home, a fake clock, and site files written in one call.
#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <string>
#include <map>

#include "zuvo/clock.h"
#include "zuvo/json.h"
#include "zuvo_test/temp_home.h"

namespace calvast::test {

class FakeClock : public zuvo::Clock {
public:
    double now = 1765757712.25;  // 2025-12-15, any fixed moment will do
    double step = 0;             // added after every reading
    double wall() const override {
        const double t = now;
        const_cast<FakeClock*>(this)->now += step;
        return t;
    }
};

class StudioTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    QString root() const { return root_; }
    // Writes files (relative path -> content) under `dir`, creating folders.
    static void write_files(const QString& dir, const std::map<QString, QByteArray>& files);
    static QByteArray read_bytes(const QString& path);

    FakeClock clock_;
    QString root_;
};

// A page that passes every static check: doctype, title, viewport, text, style.css, script.js.
QString good_html(const QString& body_extra = QString());
QByteArray good_css();

// Steps of the fake agent's scenario.
zuvo::Json ev(zuvo::Json e);
zuvo::Json tool(const char* label);
zuvo::Json result(const std::string& summary, bool ok = true);
zuvo::Json write(const char* rel, const QByteArray& content);
zuvo::Json done(const char* summary);
zuvo::Json hang();
// Writes the three files of a good site and reports each write.
zuvo::Json good_site_steps();
zuvo::Json with(zuvo::Json steps, std::initializer_list<zuvo::Json> more);

}  // namespace calvast::test
