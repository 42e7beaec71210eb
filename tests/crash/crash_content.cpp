#include "crash_content.h"

#include <string>

namespace crash {

using zuvo::Json;

namespace {
// A long payload that ends with its own number, so that sizes vary from write to write.
std::string pad(long n) { return std::string(size_t(1500 + (n % 97) * 40), char('a' + n % 26)) + std::to_string(n); }
}  // namespace

QString store_file(const QString& store, const QString& home) {
    if (store == "settings") return home + "/.ovix/config.json";
    if (store == "memory") return home + "/.ovix/zuvo_session_memory.json";
    if (store == "tasks") return home + "/Documents/KESMAR_Data/tasks/tasks.json";
    if (store == "life") return home + "/KESMAR_memory/life_memory.json";
    return home + "/atomic.json";
}

Json content(const QString& store, long n) {
    if (n <= 0) return Json();
    if (store == "memory") {
        // The conversation keeps its newest fifty turns.
        Json arr = Json::array();
        for (long k = std::max(1L, n - 49); k <= n; ++k)
            arr.push_back(Json{{"role", k % 2 ? "user" : "ovix"}, {"text", "turn " + std::to_string(k) + " " + pad(k)}});
        return arr;
    }
    if (store == "life") {
        // The life memory keeps its newest 500 conversation turns.
        Json arr = Json::array();
        for (long k = std::max(1L, n - 499); k <= n; ++k) arr.push_back("turn " + std::to_string(k));
        return arr;
    }
    if (store == "tasks") {
        Json arr = Json::array();
        for (int i = 0; i < 1 + int(n % 5); ++i)
            arr.push_back(Json{{"id", std::to_string(n) + "-" + std::to_string(i)},
                               {"title", "kaam " + pad(n + i)},
                               {"done", i % 2 == 1}});
        return arr;
    }
    return Json{{"n", n}, {"pad", pad(n)}};
}

Json written_part(const QString& store, const Json& file) {
    if (store == "settings") {
        if (!file.is_object() || !file.contains("rec")) return Json(Json::value_t::discarded);
        return file["rec"];
    }
    if (store == "life") {
        // The turns' texts; their times are the clock's.
        if (!file.is_object() || !file.contains("conversations")) return Json(Json::value_t::discarded);
        Json arr = Json::array();
        for (const Json& c : file["conversations"]) arr.push_back(c.value("content", ""));
        return arr;
    }
    return file;
}

}  // namespace crash
