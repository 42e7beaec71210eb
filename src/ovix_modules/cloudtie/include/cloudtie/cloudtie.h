#pragma once
// The face records' cloud database: a REST document handle on the sign-in project's document
// store, built once per process at first use.
#include <QString>

#include "zuvo/json.h"

namespace cloudtie {

using zuvo::Json;

class CloudDb {
public:
    struct Snapshot {
        bool exists = false;
        Json fields = Json::object();  // the document's text fields
        Json to_dict() const { return fields; }
    };
    struct DocumentRef {
        QString collection, id;
        // Replaces the whole document with `data`'s text members, in order. Throws
        // std::runtime_error (no address in the text).
        void set(const Json& data) const;
        // Reads it; a missing document gives exists false. Throws std::runtime_error.
        Snapshot get() const;
    };
    struct CollectionRef {
        QString name;
        DocumentRef document(const QString& id) const { return DocumentRef{name, id}; }
    };
    CollectionRef collection(const QString& name) const { return CollectionRef{name}; }
};

// The handle, or null (with one "[Firebase] " local-mode line) when the project settings are
// empty. Built at the first call; later calls return the same result without a message.
CloudDb* get_firebase_db();
CloudDb* _get_client_db();
void _reset();  // tests: untried again

// The web configuration: apiKey, authDomain, projectId, storageBucket, messagingSenderId, appId,
// databaseURL (empty).
Json firebase_config();

}  // namespace cloudtie
