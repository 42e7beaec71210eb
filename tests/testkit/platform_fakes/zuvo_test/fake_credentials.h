#pragma once
#include "zuvo/credentials.h"

namespace zuvo::platform {

// In-memory store for tests; can be told to refuse reads or writes.
class FakeCredentialStore : public CredentialStore {
public:
    CredentialRead lookup(const QString& target) override;
    void write(const QString& target, const QString& secret) override;
    void remove(const QString& target) override;

    bool fail_reads = false;
    bool fail_writes = false;
    int writes = 0;
    std::vector<QString> reads;  // the targets looked up, in order
    std::map<QString, QString> entries;

private:
    std::mutex mutex_;
};

}  // namespace zuvo::platform
