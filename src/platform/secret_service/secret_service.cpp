// The Secret Service store over libsecret, loaded by zuvo_platform on the first use of the
// credential store (never linked): a start that reads no key maps neither libsecret nor GIO.
// Called synchronously, so a key can be read and written while the program loads, before any
// application object or event loop exists.
#include <libsecret/secret.h>  // before any Qt header: GLib uses names Qt defines as macros

#include <QByteArray>
#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "zuvo/credentials.h"

namespace zuvo::platform {

namespace {

constexpr const char* SERVICE = "ZUVO";

// The attributes the earlier Qt keychain backend used, so a key it stored is still found.
const SecretSchema SCHEMA = {"org.qt.keychain",
                             SECRET_SCHEMA_DONT_MATCH_NAME,
                             {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                              {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                              {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                              {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                             0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Cancels the calls made with it once `ms` have passed: a service that never answers (or an
// unlock prompt nobody answers) counts as a failure instead of holding the program.
class Deadline {
public:
    explicit Deadline(int ms) : ms_(ms), cancel_(g_cancellable_new()), watch_([this] { watch(); }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> l(m_);
            done_ = true;
        }
        cv_.notify_all();
        watch_.join();
        g_object_unref(cancel_);
    }
    GCancellable* get() const { return cancel_; }

    // "what: reason", the reason being the library's error or the time-out.
    std::string say(const char* what, GError* err) const {
        std::string out = what;
        if (g_cancellable_is_cancelled(cancel_)) out += ": no answer within " + std::to_string(ms_ / 1000) + " s";
        else if (err && err->message) out += std::string(": ") + err->message;
        if (err) g_error_free(err);
        return out;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> l(m_);
        if (!cv_.wait_for(l, std::chrono::milliseconds(ms_), [this] { return done_; })) g_cancellable_cancel(cancel_);
    }
    const int ms_;
    GCancellable* const cancel_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread watch_;
};

constexpr int READ_MS = 10000;
constexpr int WRITE_MS = 120000;  // room for an unlock prompt

class SecretServiceStore : public CredentialStore {
public:
    CredentialRead lookup(const QString& target) override {
        Deadline d(READ_MS);
        GError* err = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, d.get(), &err);
        if (!service) return {QString(), QString::fromStdString(d.say("no Secret Service on the session bus", err))};
        const QByteArray user = target.toUtf8();
        GHashTable* attrs = secret_attributes_build(&SCHEMA, "user", user.constData(), "server", SERVICE, nullptr);
        // Locked items are listed but never unlocked here: reading asks the user nothing.
        GList* items = secret_service_search_sync(service, &SCHEMA, attrs,
                                                  SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                                  d.get(), &err);
        g_hash_table_unref(attrs);
        g_object_unref(service);
        if (err || g_cancellable_is_cancelled(d.get())) {
            g_list_free_full(items, g_object_unref);
            return {QString(), QString::fromStdString(d.say("the Secret Service could not be read", err))};
        }
        CredentialRead out;
        bool locked = false;
        for (GList* l = items; l && out.secret.isEmpty(); l = l->next) {
            SecretItem* item = SECRET_ITEM(l->data);
            if (secret_item_get_locked(item)) {
                locked = true;
                continue;
            }
            SecretValue* value = secret_item_get_secret(item);
            if (!value) continue;
            gsize n = 0;
            const gchar* bytes = secret_value_get(value, &n);
            QByteArray data(bytes, int(n));
            GHashTable* a = secret_item_get_attributes(item);
            const auto* type = static_cast<const char*>(g_hash_table_lookup(a, "type"));
            if (type && std::strcmp(type, "base64") == 0) data = QByteArray::fromBase64(data);
            g_hash_table_unref(a);
            secret_value_unref(value);
            out.secret = QString::fromUtf8(data);
        }
        g_list_free_full(items, g_object_unref);
        if (out.secret.isEmpty() && locked) out.problem = QStringLiteral("the keyring is locked");
        return out;
    }

    void write(const QString& target, const QString& secret) override {
        Deadline d(WRITE_MS);
        GError* err = nullptr;
        const QByteArray user = target.toUtf8(), value = secret.toUtf8();
        const QByteArray label = QByteArray(SERVICE) + ' ' + user;
        const gboolean ok = secret_password_store_sync(&SCHEMA, SECRET_COLLECTION_DEFAULT, label.constData(),
                                                       value.constData(), d.get(), &err, "user", user.constData(),
                                                       "server", SERVICE, "type", "plaintext", nullptr);
        if (!ok || err) throw CredentialError(d.say("the Secret Service did not store the secret", err));
    }

    void remove(const QString& target) override {
        Deadline d(WRITE_MS);
        GError* err = nullptr;
        const QByteArray user = target.toUtf8();
        secret_password_clear_sync(&SCHEMA, d.get(), &err, "user", user.constData(), "server", SERVICE, nullptr);
        if (err || g_cancellable_is_cancelled(d.get()))
            throw CredentialError(d.say("the Secret Service did not remove the secret", err));
    }
};

}  // namespace
}  // namespace zuvo::platform

extern "C" Q_DECL_EXPORT zuvo::platform::CredentialStore* zuvo_make_secret_service_store() {
    return new zuvo::platform::SecretServiceStore();
}
