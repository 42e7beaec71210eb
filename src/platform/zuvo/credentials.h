#pragma once
// The user's protected credential storage (Secret Service on Linux, Credential Manager on
// Windows). Secrets never go to a file in the clear. Every call is synchronous and works on any
// thread, before or without an application object.
#include <QString>
#include <map>
#include <vector>
#include <mutex>
#include <stdexcept>

namespace zuvo::platform {

class CredentialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one read of the store found.
struct CredentialRead {
    QString secret;   // empty when none is stored or when the store could not be read
    QString problem;  // why the store could not be read (locked, absent); empty when it answered
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The secret stored under `target`, and why it could not be read when that is the case.
    virtual CredentialRead lookup(const QString& target) = 0;
    // The secret stored under `target`, or empty when none or when the store cannot be read.
    QString read(const QString& target) { return lookup(target).secret; }
    // Creates or replaces the secret; throws CredentialError when the store refuses.
    virtual void write(const QString& target, const QString& secret) = 0;
    // Removes it; throws CredentialError when the store refuses.
    virtual void remove(const QString& target) = 0;
};

// The process-wide store: the system keychain unless a test installed another.
CredentialStore& credentials();
void set_credentials(CredentialStore* store);  // nullptr restores the system store

}  // namespace zuvo::platform
