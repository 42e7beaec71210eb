#include "sitevault/sitevault.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/store_lock.h"
#include "zuvo/text.h"

namespace sitevault {

std::mutex& Sitevault::_lock() {
    static std::mutex m;
    return m;
}

Sitevault::Sitevault(const QString& db_path) : _path(db_path) { data_ = _load(); }

Json Sitevault::_load() {
    Json parsed;
    switch (zuvo::read_json_file(_path, parsed)) {
        case zuvo::StoreState::Missing: return Json::object();
        case zuvo::StoreState::Damaged: damaged_ = true; return Json::object();
        case zuvo::StoreState::Ok: break;
    }
    if (!parsed.is_object()) {
        damaged_ = true;
        return Json::object();
    }
    return parsed;
}

void Sitevault::_save() {
    if (damaged_ && QFileInfo::exists(_path)) {
        if (!zuvo::keep_file_aside(_path, QStringLiteral("[Hexaloom]")))
            throw std::runtime_error("the old projects file could not be kept aside");
    }
    damaged_ = false;
    QByteArray bytes = QByteArray::fromStdString(zuvo::json_dumps_indented(data_, 2, false));
#ifdef Q_OS_WIN
    bytes.replace("\n", "\r\n");
#endif
    QString error;
    if (!zuvo::write_file_atomic(_path, bytes, &error))
        throw std::runtime_error("could not write the projects file: " + zuvo::u8(error));
}

std::optional<Json> Sitevault::get(const QString& project_name) const {
    std::lock_guard<std::mutex> hold(_lock());
    const auto it = data_.find(zuvo::u8(project_name));
    if (it == data_.end()) return std::nullopt;
    return *it;
}

void Sitevault::save_project(const QString& project_name, const Json& info) {
    std::lock_guard<std::mutex> hold(_lock());
    // Another store or process may have written the file since it was read: the change goes
    // into what the file holds now, under the file's store lock.
    const zuvo::StoreLock shared(_path);
    Json fresh;
    switch (zuvo::read_json_file(_path, fresh)) {
        case zuvo::StoreState::Ok:
            if (fresh.is_object()) {
                data_ = std::move(fresh);
                damaged_ = false;
            } else {
                damaged_ = true;
            }
            break;
        case zuvo::StoreState::Damaged: damaged_ = true; break;
        case zuvo::StoreState::Missing: break;
    }
    const std::string key = zuvo::u8(project_name);
    Json record = Json::object();
    if (const auto it = data_.find(key); it != data_.end()) {
        if (!it->is_object()) throw std::runtime_error("the stored entry of '" + key + "' is not a record");
        record = *it;
    }
    if (info.is_object())
        for (auto it = info.begin(); it != info.end(); ++it) record[it.key()] = it.value();
    const std::string now = zuvo::u8(zuvo::iso_local_micro(zuvo::clock().wall()));
    record["updated_at"] = now;
    if (!record.contains("created_at")) record["created_at"] = now;
    data_[key] = std::move(record);
    _save();
}

Json Sitevault::all_projects() const {
    std::lock_guard<std::mutex> hold(_lock());
    Json out = Json::array();
    for (const Json& record : data_) out.push_back(record);
    return out;
}

}  // namespace sitevault
