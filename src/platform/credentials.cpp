#include "zuvo/credentials.h"

#include <atomic>
#include <memory>

#include "credential_backends.h"

namespace zuvo::platform {

namespace {

// A platform without a protected store: nothing is stored, and callers are told so.
class NoCredentialStore : public CredentialStore {
public:
    CredentialRead lookup(const QString&) override { return {QString(), QStringLiteral("no credential store on this system")}; }
    void write(const QString&, const QString&) override { throw CredentialError("no credential store on this system"); }
    void remove(const QString&) override { throw CredentialError("no credential store on this system"); }
};

CredentialStore& system_store() {
    static const std::unique_ptr<CredentialStore> store = [] {
        std::unique_ptr<CredentialStore> s = make_system_credential_store();
        return s ? std::move(s) : std::unique_ptr<CredentialStore>(new NoCredentialStore());
    }();
    return *store;
}

std::atomic<CredentialStore*> current{nullptr};

}  // namespace

CredentialStore& credentials() {
    CredentialStore* s = current.load();
    return s ? *s : system_store();
}
void set_credentials(CredentialStore* store) { current.store(store); }

}  // namespace zuvo::platform
