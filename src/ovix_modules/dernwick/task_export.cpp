#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <cstdlib>

#include "dernwick/task_tools.h"
#include "text_forms.h"
#include "zuvo/endpoints.h"
#include "zuvo/http.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace dernwick {

namespace {

using zuvo::Json;

std::string env(const char* name) { return qgetenv(name).toStdString(); }

// A member that must be present as text; throws like a missing key would.
std::string required_text(const Json& task, const char* key) {
    auto it = task.find(key);
    if (it == task.end()) throw std::runtime_error(std::string("'") + key + "'");
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string optional_text(const Json& task, const char* key) {
    auto it = task.find(key);
    if (it == task.end() || it->is_null()) return std::string();
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string encode(const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromUtf8(value.c_str())).toStdString();
}

QString failure(const char* service, const std::exception& e) {
    return QStringLiteral("⚠️ %1: ").arg(QLatin1String(service)) + zuvo::scrub_secrets(QString::fromUtf8(e.what()));
}

constexpr double TIMEOUT_S = 10;

// Trello reads a date-time without a zone as UTC: a stored local time goes out with the
// offset the local zone has on that day. Text that already names a zone, or is no date, stays.
std::string trello_due(const std::string& due) {
    static const QRegularExpression naive(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(T\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    const QString text = zuvo::qs(due);
    const QRegularExpressionMatch m = naive.match(text);
    if (!m.hasMatch()) return due;
    const QString full = m.captured(2).isEmpty() ? m.captured(1) + QStringLiteral("T00:00:00") : text;
    QDateTime local = QDateTime::fromString(full, Qt::ISODateWithMs);
    if (!local.isValid()) return due;
    local.setTimeSpec(Qt::LocalTime);
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return zuvo::u8(full + zone);
}

}  // namespace


QString _notion_add(const Json& task) {
    const std::string token = env("NOTION_TOKEN");
    const std::string db = env("NOTION_DB_ID");
    if (token.empty() || db.empty()) return QStringLiteral("⚠️ Set NOTION_TOKEN + NOTION_DB_ID");
    try {
        if (!task.is_object()) throw std::runtime_error("task is not a record");
        Json body = Json::object();
        body["parent"] = {{"database_id", db}};
        Json props = Json::object();
        props["Name"] = {{"title", Json::array({{{"text", {{"content", required_text(task, "title")}}}}})}};
        props["Priority"] = {{"select", {{"name", zuvo::u8(capitalize(zuvo::qs(required_text(task, "priority"))))}}}};
        const std::string due = optional_text(task, "due");
        if (!due.empty()) props["Date"] = {{"date", {{"start", zuvo::u8(zuvo::cut_chars(zuvo::qs(due), 10))}}}};
        body["properties"] = props;

        zuvo::HttpRequest req;
        req.method = "POST";
        req.url = zuvo::u8(zuvo::endpoint(QStringLiteral("notion_api"))) + "/v1/pages";
        req.headers = {{"Authorization", "Bearer " + token},
                       {"Content-Type", "application/json"},
                       {"Notion-Version", "2022-06-28"}};
        req.body = zuvo::json_dumps(body);
        req.timeout_s = TIMEOUT_S;
        const zuvo::HttpResponse res = zuvo::http_request(req);
        if (res.status < 400) return QStringLiteral("✅ Notion mein add hua!");
        return QStringLiteral("⚠️ Notion: %1").arg(res.status);
    } catch (const std::exception& e) {
        return failure("Notion", e);
    }
}

QString _trello_add(const Json& task) {
    const std::string key = env("TRELLO_API_KEY");
    const std::string token = env("TRELLO_TOKEN");
    const std::string list = env("TRELLO_LIST_ID");
    if (key.empty() || token.empty() || list.empty())
        return QStringLiteral("⚠️ Set TRELLO_API_KEY + TRELLO_TOKEN + TRELLO_LIST_ID");
    try {
        if (!task.is_object()) throw std::runtime_error("task is not a record");
        std::string query = "name=" + encode(required_text(task, "title")) +
                            "&desc=" + encode(optional_text(task, "description")) + "&idList=" + encode(list) +
                            "&key=" + encode(key) + "&token=" + encode(token);
        const std::string due = optional_text(task, "due");
        if (!due.empty()) query += "&due=" + encode(trello_due(due));

        zuvo::HttpRequest req;
        req.method = "POST";
        req.url = zuvo::u8(zuvo::endpoint(QStringLiteral("trello_api"))) + "/1/cards?" + query;
        req.timeout_s = TIMEOUT_S;
        const zuvo::HttpResponse res = zuvo::http_request(req);
        if (res.status < 400) return QStringLiteral("✅ Trello mein add hua!");
        return QStringLiteral("⚠️ Trello: %1").arg(res.status);
    } catch (const std::exception& e) {
        return failure("Trello", e);
    }
}

}  // namespace dernwick
