#include "zuvo/credentials.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

#ifdef ZUVO_HAVE_KEYCHAIN
#include <qt5keychain/keychain.h>
#endif

namespace zuvo::platform {

QString FakeCredentialStore::read(const QString& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fail_reads) return QString();
    auto it = entries.find(target);
    return it == entries.end() ? QString() : it->second;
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

namespace {

constexpr const char* SERVICE = "ZUVO";

class SystemCredentialStore : public CredentialStore {
public:
    QString read(const QString& target) override {
#ifdef ZUVO_HAVE_KEYCHAIN
        if (!QCoreApplication::instance()) return QString();
        QKeychain::ReadPasswordJob job{QString::fromLatin1(SERVICE)};
        job.setAutoDelete(false);
        job.setKey(target);
        if (!run(job)) return QString();
        return job.textData();
#else
        Q_UNUSED(target);
        return QString();
#endif
    }

    void write(const QString& target, const QString& secret) override {
#ifdef ZUVO_HAVE_KEYCHAIN
        if (!QCoreApplication::instance()) throw CredentialError("credential store not available");
        QKeychain::WritePasswordJob job{QString::fromLatin1(SERVICE)};
        job.setAutoDelete(false);
        job.setKey(target);
        job.setTextData(secret);
        if (!run(job)) throw CredentialError("credential store not available");
#else
        Q_UNUSED(target);
        Q_UNUSED(secret);
        throw CredentialError("credential store not available");
#endif
    }

    void remove(const QString& target) override {
#ifdef ZUVO_HAVE_KEYCHAIN
        if (!QCoreApplication::instance()) throw CredentialError("credential store not available");
        QKeychain::DeletePasswordJob job{QString::fromLatin1(SERVICE)};
        job.setAutoDelete(false);
        job.setKey(target);
        if (!run(job)) throw CredentialError("credential store not available");
#else
        Q_UNUSED(target);
        throw CredentialError("credential store not available");
#endif
    }

private:
#ifdef ZUVO_HAVE_KEYCHAIN
    // Runs one keychain job to its end on a local loop; a store that never answers counts
    // as unavailable after a few seconds.
    static bool run(QKeychain::Job& job) {
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] { finished = true; loop.quit(); });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        job.start();
        if (!finished) loop.exec();
        return finished && job.error() == QKeychain::NoError;
    }
#endif
};

SystemCredentialStore system_store;
std::atomic<CredentialStore*> current{&system_store};

}  // namespace

CredentialStore& credentials() { return *current.load(); }
void set_credentials(CredentialStore* store) { current.store(store ? store : &system_store); }

}  // namespace zuvo::platform
