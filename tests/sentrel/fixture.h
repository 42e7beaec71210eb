#pragma once
// A guardian with scripted title, screen, busy test and clock, and a fake model service.
#include <QImage>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

#include "oraclet/oraclet.h"
#include "sentrel/guardian.h"
#include "tuneset/tuneset.h"
#include "zuvo/clock.h"
#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace sentrel_test {

using zuvo::Json;

class FakeClock : public zuvo::Clock {
public:
    double wall() const override { return now.load(); }
    std::atomic<double> now{1700000000.0};
};

inline QImage grey(int v, int w = 320, int h = 180) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(v, v, v));
    return img;
}

inline std::string answer(const std::string& text) {
    return zuvo::json_dumps(Json{{"candidates", Json::array({{{"content", {{"parts", Json::array({{{"text", text}}})}}}}})}});
}

class GuardianTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        model = std::make_unique<zuvo::test::FakeHttpServer>();
        qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(model->base_url()));
        oraclet::_reset_bad();
        zuvo::set_clock(&clock);
        sentrel::HAS_MSS = true;
        sentrel::timing() = sentrel::Timing{};
        g = make();
    }
    void TearDown() override {
        g.reset();
        zuvo::set_clock(nullptr);
        model.reset();
        qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
        HomeTest::TearDown();
    }

    std::unique_ptr<sentrel::Guardian> make() {
        sentrel::Sources src;
        src.title = [this] {
            ++title_reads;
            std::lock_guard<std::mutex> lock(mutex);
            return title;
        };
        src.grab = [this] {
            ++grabs;
            std::lock_guard<std::mutex> lock(mutex);
            return frame;
        };
        auto out = std::make_unique<sentrel::Guardian>(
            [this] {
                ++busy_calls;
                return busy.load();
            },
            [this] { return key; }, src);
        QObject::connect(out.get(), &sentrel::Guardian::sig_state, out.get(), [this](const QString& w) {
            std::lock_guard<std::mutex> lock(mutex);
            words << w;
        }, Qt::DirectConnection);
        QObject::connect(out.get(), &sentrel::Guardian::sig_alert, out.get(), [this](const QString& a) {
            std::lock_guard<std::mutex> lock(mutex);
            alerts << a;
        }, Qt::DirectConnection);
        return out;
    }

    void show(const QImage& img) {
        std::lock_guard<std::mutex> lock(mutex);
        frame = img;
    }
    void set_title(const QString& t) {
        std::lock_guard<std::mutex> lock(mutex);
        title = t;
    }
    // The state words (and alerts) since the last call.
    QStringList take_words() {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList w = words;
        words.clear();
        return w;
    }
    QStringList take_alerts() {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList a = alerts;
        alerts.clear();
        return a;
    }
    void says(const std::string& text) {
        model->clear();
        model->queue("/v1beta/models/", zuvo::test::FakeReply{200, answer(text)});
    }
    size_t model_calls() const { return model->requests().size(); }

    std::unique_ptr<zuvo::test::FakeHttpServer> model;
    FakeClock clock;
    std::mutex mutex;
    QString title;
    QImage frame = grey(100);
    QString key = QStringLiteral("zk-guard-key-2468");
    std::atomic<bool> busy{false};
    std::atomic<int> busy_calls{0}, title_reads{0}, grabs{0};
    QStringList words, alerts;
    std::unique_ptr<sentrel::Guardian> g;
    zuvo::test::LogCapture log;
};

}  // namespace sentrel_test
