#include "zuvo_test/fake_credentials.h"

namespace zuvo::platform {

CredentialRead FakeCredentialStore::lookup(const QString& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    reads.push_back(target);
    if (fail_reads) return {QString(), QStringLiteral("credential store refused the read")};
    auto it = entries.find(target);
    return {it == entries.end() ? QString() : it->second, QString()};
}

void FakeCredentialStore::write(const QString& target, const QString& secret) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fail_writes) throw CredentialError("credential store refused the write");
    entries[target] = secret;
    ++writes;
}

void FakeCredentialStore::remove(const QString& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fail_writes) throw CredentialError("credential store refused the removal");
    entries.erase(target);
}

}  // namespace zuvo::platform
