#pragma once
#include "zuvo_test/print.h"
// Model fakes for the agents of the website builder: a scripted model seam that records every
// prompt, and the model REST service on 127.0.0.1 for the real client.
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_http.h"

namespace zuvo::test {

// A model seam that answers from `reply` (a throw there is a failing request) and keeps every
// call. Copies share their state.
class ScriptedModel {
public:
    struct Call {
        QString prompt;
        Json config;
    };

    ScriptedModel() : s_(std::make_shared<State>()) {}

    void reply(std::function<QString(const QString& prompt)> fn) {
        QMutexLocker l(&s_->m);
        s_->reply = std::move(fn);
    }
    void answer(const QString& text) {
        reply([text](const QString&) { return text; });
    }
    std::vector<Call> calls() const {
        QMutexLocker l(&s_->m);
        return s_->calls;
    }

    std::function<QString(const QString&, const Json&)> seam() const {
        std::shared_ptr<State> s = s_;
        return [s](const QString& prompt, const Json& config) {
            std::function<QString(const QString&)> fn;
            {
                QMutexLocker l(&s->m);
                s->calls.push_back({prompt, config});
                fn = s->reply;
            }
            return fn ? fn(prompt) : QString();
        };
    }

private:
    struct State {
        mutable QMutex m;
        std::vector<Call> calls;
        std::function<QString(const QString&)> reply;
    };
    std::shared_ptr<State> s_;
};

// The model REST service: every generateContent request is answered with one candidate whose
// single part is `text`. Points the client at itself and sets a test key while it lives.
class FakeModelRest {
public:
    explicit FakeModelRest(const std::string& text) {
        Json part = Json::object();
        part["text"] = text;
        Json content = Json::object();
        content["parts"] = Json::array({part});
        Json candidate = Json::object();
        candidate["content"] = content;
        Json body = Json::object();
        body["candidates"] = Json::array({candidate});
        srv.queue("/v1beta/models/", FakeReply{200, body.dump()});
        qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(srv.base_url()));
        qputenv("GEMINI_API_KEY", "test-key-QM52");
    }
    ~FakeModelRest() {
        qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
        qunsetenv("GEMINI_API_KEY");
    }
    // The request bodies received, parsed.
    std::vector<Json> bodies() const {
        std::vector<Json> out;
        for (const RecordedRequest& r : srv.requests()) out.push_back(Json::parse(r.body));
        return out;
    }

    FakeHttpServer srv;
};

}  // namespace zuvo::test
