#pragma once
// The test plays the main window: it owns the bus and its state writer, publishes state and
// records every signal the pages emit.
#include <QDesktopServices>
#include <QMetaMethod>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "lumbrel/bus.h"
#include "skelda/segmented.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/print.h"
#include "zuvo_test/temp_home.h"

namespace lumbrel_test {

using zuvo::Json;

// A spy on each of the bus's signals but state_changed, by name.
class Recorder {
public:
    explicit Recorder(lumbrel::Bus& bus) {
        const QMetaObject* mo = bus.metaObject();
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal || m.name() == "state_changed") continue;
            spies_[QString::fromLatin1(m.name())] = std::make_unique<QSignalSpy>(&bus, m);
        }
    }
    // Emissions of `name` so far, each as its argument list.
    QList<QVariantList> of(const QString& name) const {
        auto it = spies_.find(name);
        EXPECT_NE(it, spies_.end()) << name.toStdString();
        return it == spies_.end() ? QList<QVariantList>() : QList<QVariantList>(*it->second);
    }
    int count(const QString& name) const { return of(name).size(); }
    // Emissions of all signals together.
    int total() const {
        int n = 0;
        for (const auto& [name, spy] : spies_) n += spy->count();
        return n;
    }
    // "name(args)" of every signal emitted, for failure messages.
    std::string summary() const {
        std::string s;
        for (const auto& [name, spy] : spies_)
            if (spy->count()) s += name.toStdString() + " x" + std::to_string(spy->count()) + " ";
        return s;
    }
    void clear() {
        for (auto& [name, spy] : spies_) spy->clear();
    }

private:
    std::map<QString, std::unique_ptr<QSignalSpy>> spies_;
};

// The window side: the bus with the seven build keys, its writer and a recorder.
class FakeWindow {
public:
    FakeWindow() : writer(bus), rec(bus) {
        Json& st = writer.state();
        st["edge_glow"] = true;
        st["orb_on_minimize"] = true;
        st["orb_float_size"] = 96;
        st["orb_ui_scale"] = 100;
        st["guardian"] = false;
        st["guardian_interval"] = 45;
        st["autostart"] = false;
    }
    Json& state() { return writer.state(); }
    void publish() { writer.publish(); }
    // The four live models the window offers.
    void offer_models() {
        state()["models"] = Json::array({Json::array({"3.1", "Gemini 3.1 Flash Live"}),
                                         Json::array({"native", "Native Audio"}),
                                         Json::array({"native-dec", "Native Audio (Dec)"}),
                                         Json::array({"3.8", "Gemini Live 3.8"})});
    }
    std::string dump() const { return zuvo::json_dumps(bus.state()); }

    lumbrel::Bus bus;
    lumbrel::StateWriter writer;
    Recorder rec;
};

// Whether a Segmented shows `key` as the chosen option.
inline bool segment_on(skelda::Segmented* seg, const QString& key) {
    const skelda::Segmented ref({{key, key}}, key);
    for (const auto& [k, b] : seg->_btns)
        if (k == key) return b->styleSheet() == ref._btns[0].second->styleSheet();
    return false;
}
inline int segments_on(skelda::Segmented* seg) {
    int n = 0;
    for (const auto& entry : seg->_btns) n += segment_on(seg, entry.first);
    return n;
}

// The button whose trimmed text is `text`; a failure and null when there is none.
inline QPushButton* find_button(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text().trimmed() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The first argument of each emission, as text.
inline QStringList first_args(const QList<QVariantList>& emissions) {
    QStringList out;
    for (const QVariantList& args : emissions) out << args.value(0).toString();
    return out;
}

// Collects what QDesktopServices is asked to open, for one scheme, while it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString& scheme) : scheme_(scheme) {
        QDesktopServices::setUrlHandler(scheme_, this, "open");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }

private:
    QString scheme_;
};

class PageTest : public zuvo::test::HomeTest {};

}  // namespace lumbrel_test
