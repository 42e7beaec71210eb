#pragma once
#include "zuvo_test/print.h"
// Model fakes for the agents of the website builder: a scripted model seam that records every
// prompt, and the model REST service on 127.0.0.1 for the real client.
#include <QMutex>
#include <QByteArray>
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
        const std::string answer = body.dump();
        // As the service does: an inline image of a type it does not take, or whose bytes are
        // not of the type named, is refused with 400 INVALID_ARGUMENT.
        srv.handle("/v1beta/models/", [answer](const RecordedRequest& r) {
            const std::string why = refused_image(r.body);
            if (why.empty()) return FakeReply{200, answer};
            Json err = Json::object();
            err["code"] = 400;
            err["message"] = why;
            err["status"] = "INVALID_ARGUMENT";
            err["details"] = Json::array();
            Json out = Json::object();
            out["error"] = err;
            return FakeReply{400, out.dump()};
        });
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

private:
    static std::string signature_type(const QByteArray& b) {
        if (b.startsWith("\x89PNG\r\n\x1a\n")) return "image/png";
        if (b.startsWith("\xff\xd8\xff")) return "image/jpeg";
        if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return "image/webp";
        if (b.mid(4, 8) == "ftypheic") return "image/heic";
        if (b.mid(4, 8) == "ftypmif1") return "image/heif";
        return std::string();
    }
    static std::string refused_image(const std::string& body) {
        Json b;
        try {
            b = Json::parse(body);
        } catch (const std::exception&) {
            return "Invalid JSON payload received.";
        }
        if (!b.is_object() || !b.contains("contents") || !b["contents"].is_array()) return std::string();
        for (const Json& c : b["contents"]) {
            if (!c.is_object() || !c.contains("parts") || !c["parts"].is_array()) continue;
            for (const Json& p : c["parts"]) {
                if (!p.is_object() || !p.contains("inline_data")) continue;
                const Json& d = p["inline_data"];
                const std::string mime = d.value("mime_type", std::string());
                if (mime != "image/png" && mime != "image/jpeg" && mime != "image/webp" && mime != "image/heic" &&
                    mime != "image/heif")
                    return "Unsupported MIME type: " + mime;
                const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(d.value("data", std::string())));
                if (signature_type(bytes) != mime) return "Unable to process input image. Please retry or report in https://developers.generativeai.google/guide/troubleshooting";
            }
        }
        return std::string();
    }
};

}  // namespace zuvo::test
