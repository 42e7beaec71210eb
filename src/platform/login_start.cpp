#include "zuvo/login_start.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zuvo::platform {

namespace {
std::atomic<LoginStart*> installed_login_start{nullptr};

#ifdef _WIN32
const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

QString win_error(LONG code) {
    wchar_t* buf = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   DWORD(code), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    QString text = buf ? QString::fromWCharArray(buf).trimmed() : QStringLiteral("error %1").arg(code);
    if (buf) LocalFree(buf);
    return QStringLiteral("[WinError %1] ").arg(code) + text;
}
#endif
}  // namespace

#ifdef _WIN32
std::optional<QString> SystemLoginStart::query(const QString& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    const std::wstring n = name.toStdWString();
    DWORD type = 0, size = 0;
    std::optional<QString> out;
    if (RegQueryValueExW(key, n.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) == ERROR_SUCCESS)
            out = QString::fromWCharArray(buf.c_str());
    }
    RegCloseKey(key);
    return out;
}

LoginStart::Outcome SystemLoginStart::set(const QString& name, const QString& data) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    if (rc != ERROR_SUCCESS) return {false, rc == ERROR_FILE_NOT_FOUND, win_error(rc)};
    const std::wstring n = name.toStdWString(), d = data.toStdWString();
    rc = RegSetValueExW(key, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(d.c_str()),
                        DWORD((d.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return {false, false, win_error(rc)};
    return {true, false, {}};
}

LoginStart::Outcome SystemLoginStart::remove(const QString& name) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegDeleteValueW(key, name.toStdWString().c_str());
        RegCloseKey(key);
    }
    if (rc == ERROR_SUCCESS) return {true, false, {}};
    return {false, rc == ERROR_FILE_NOT_FOUND, win_error(rc)};
}
#else
std::optional<QString> SystemLoginStart::query(const QString&) { return std::nullopt; }

LoginStart::Outcome SystemLoginStart::set(const QString&, const QString&) {
    return {false, false, QStringLiteral("start at login is not supported on this system")};
}

LoginStart::Outcome SystemLoginStart::remove(const QString&) {
    return {false, false, QStringLiteral("start at login is not supported on this system")};
}
#endif

LoginStart& login_start() {
    static SystemLoginStart system;
    LoginStart* b = installed_login_start.load();
    return b ? *b : system;
}

void set_login_start(LoginStart* backend) { installed_login_start.store(backend); }

}  // namespace zuvo::platform
