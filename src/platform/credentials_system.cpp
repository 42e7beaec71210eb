// The system credential stores: the Secret Service over libsecret on Linux (in a library opened
// on first use), the Credential Manager on Windows. Both are called synchronously, so a key can be
// read and written while the program loads, before any application object or event loop exists.
#include <QByteArray>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <wincred.h>
#endif

#include "credential_backends.h"
#include "zuvo/library_beside.h"

namespace zuvo::platform {

namespace {

#if !defined(_WIN32) && !defined(__APPLE__)

// The Secret Service store lives in a library beside this one, opened on first use. When it
// cannot be opened every call says why; nothing is stored elsewhere.
class UnloadedSecretService : public CredentialStore {
public:
    explicit UnloadedSecretService(QString why) : why_(QStringLiteral("Secret Service library not loaded: ") + why) {}
    CredentialRead lookup(const QString&) override { return {QString(), why_}; }
    void write(const QString&, const QString&) override { throw CredentialError(why_.toStdString()); }
    void remove(const QString&) override { throw CredentialError(why_.toStdString()); }

private:
    const QString why_;
};

std::unique_ptr<CredentialStore> secret_service_store() {
    QString why;
    using Make = CredentialStore* (*)();
    const auto make = reinterpret_cast<Make>(
        library_entry_in(libraries_folder(), QStringLiteral("libzuvo_secret_service"), "zuvo_make_secret_service_store", &why));
    if (!make) return std::make_unique<UnloadedSecretService>(why);
    return std::unique_ptr<CredentialStore>(make());
}

#endif

#ifdef _WIN32

constexpr const char* SERVICE = "ZUVO";

// One generic credential of the current user per target, persisted on this machine.
class WindowsCredentialStore : public CredentialStore {
public:
    CredentialRead lookup(const QString& target) override {
        const std::wstring name = target.toStdWString();
        PCREDENTIALW cred = nullptr;
        if (!CredReadW(name.c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
            const DWORD e = GetLastError();
            if (e == ERROR_NOT_FOUND) return {};
            return {QString(), QStringLiteral("Credential Manager error %1").arg(e)};
        }
        const QString secret =
            QString::fromUtf8(reinterpret_cast<const char*>(cred->CredentialBlob), int(cred->CredentialBlobSize));
        CredFree(cred);
        return {secret, QString()};
    }

    void write(const QString& target, const QString& secret) override {
        std::wstring name = target.toStdWString();
        std::wstring user = QString::fromLatin1(SERVICE).toStdWString();
        QByteArray blob = secret.toUtf8();
        CREDENTIALW c{};
        c.Type = CRED_TYPE_GENERIC;
        c.TargetName = name.data();
        c.UserName = user.data();
        c.CredentialBlobSize = DWORD(blob.size());
        c.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
        c.Persist = CRED_PERSIST_LOCAL_MACHINE;
        if (!CredWriteW(&c, 0))
            throw CredentialError("Credential Manager did not store the secret (error " + std::to_string(GetLastError()) + ")");
    }

    void remove(const QString& target) override {
        const std::wstring name = target.toStdWString();
        if (!CredDeleteW(name.c_str(), CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND)
            throw CredentialError("Credential Manager did not remove the secret (error " + std::to_string(GetLastError()) + ")");
    }
};

#endif  // _WIN32

}  // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
#if defined(_WIN32)
    return std::make_unique<WindowsCredentialStore>();
#elif !defined(__APPLE__)
    return secret_service_store();
#else
    return nullptr;
#endif
}

}  // namespace zuvo::platform
