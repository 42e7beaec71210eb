#pragma once
// A fresh home with the sign-in project's settings pointing at the fake cloud, short
// time-outs, and recorders for the worker's signals.
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

#include "gatrell/cloud.h"
#include "gatrell/gatrell.h"
#include "zuvo_test/fake_firebase.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace gatrell_test {

using zuvo::Json;
using zuvo::test::FakeFirebase;
using Route = FakeFirebase::Route;
using Failure = FakeFirebase::Failure;

// Collects what a worker emits, from whatever thread.
struct Results {
    std::mutex mutex;
    std::vector<gatrell::UserMap> ok;
    QStringList errors;

    void watch(gatrell::FirebaseWorker* w) {
        QObject::connect(w, &gatrell::FirebaseWorker::sig_success, w, [this](const gatrell::UserMap& u) {
            std::lock_guard<std::mutex> lock(mutex);
            ok.push_back(u);
        }, Qt::DirectConnection);
        QObject::connect(w, &gatrell::FirebaseWorker::sig_error, w, [this](const QString& e) {
            std::lock_guard<std::mutex> lock(mutex);
            errors << e;
        }, Qt::DirectConnection);
    }
    int count() {
        std::lock_guard<std::mutex> lock(mutex);
        return int(ok.size()) + errors.size();
    }
    // Waits for the first result, then a little longer to catch a second one.
    bool wait_one(int ms = 8000) {
        const bool got = zuvo::test::wait_until([this] { return count() >= 1; }, ms);
        zuvo::test::wait_until([] { return false; }, 150);
        return got;
    }
};

class CloudTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        fake = std::make_unique<FakeFirebase>();
        fake->install();
        home().keys().entries[QString::fromLatin1(gatrell::API_KEY_TARGET)] = QString::fromStdString(fake->api_key());
        home().write(".ovix/config.json",
                     R"({"firebase": {"authDomain": "demo.example.test", "databaseURL": "", "projectId": "demo",
                         "storageBucket": "demo.example.test", "messagingSenderId": "24680", "appId": "1:24680:web:abc"}})");
        gatrell::_reload_settings();
        gatrell::timing().auth_timeout_s = 2;
        gatrell::timing().store_timeout_s = 2;
        gatrell::timing().store_retries = 3;
        gatrell::timing().store_backoff_s = 0.001;  // retries of transient answers in milliseconds
        worker = std::make_unique<gatrell::FirebaseWorker>();
        results.watch(worker.get());
    }
    void TearDown() override {
        worker.reset();
        fake.reset();
        qunsetenv("ZUVO_ENDPOINT_FIREBASE_AUTH");
        qunsetenv("ZUVO_ENDPOINT_FIRESTORE");
        qunsetenv("ZUVO_ENDPOINT_FIREBASE_TOKEN");
        gatrell::_forget_grants();
        HomeTest::TearDown();
    }

    // The requests of one route, in order.
    std::vector<FakeFirebase::Call> calls_of(Route r) const {
        std::vector<FakeFirebase::Call> out;
        for (const auto& c : fake->calls())
            if (c.route == r) out.push_back(c);
        return out;
    }
    static std::string error_body(const std::string& message) {
        return zuvo::json_dumps(Json{{"error", {{"code", 400}, {"message", message}}}});
    }

    std::unique_ptr<FakeFirebase> fake;
    std::unique_ptr<gatrell::FirebaseWorker> worker;
    Results results;
    zuvo::test::LogCapture log;
};

}  // namespace gatrell_test
