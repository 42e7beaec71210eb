#pragma once
// The sign-in service of a test home on a fake Firebase: the fake serves and its endpoints are
// set, its API key is in the home's key store, the home's config names the demo project, and the
// sign-in settings are read again with the given time-outs. Ending it clears the endpoints.
// Header only, for tests that link gatrell.
#include <QString>

#include "gatrell/cloud.h"
#include "zuvo_test/fake_firebase.h"
#include "zuvo_test/temp_home.h"

namespace zuvo::test {

class FakeSignIn {
public:
    FakeSignIn(TempHome& home, double timeout_s) {
        fake.install();
        home.keys().entries[QString::fromLatin1(gatrell::API_KEY_TARGET)] = QString::fromStdString(fake.api_key());
        home.write(".ovix/config.json", R"({"firebase": {"authDomain": "demo.example.test", "projectId": "demo"}})");
        gatrell::_reload_settings();
        gatrell::timing().auth_timeout_s = timeout_s;
        gatrell::timing().store_timeout_s = timeout_s;
    }
    ~FakeSignIn() {
        qunsetenv("ZUVO_ENDPOINT_FIREBASE_AUTH");
        qunsetenv("ZUVO_ENDPOINT_FIRESTORE");
        qunsetenv("ZUVO_ENDPOINT_FIREBASE_TOKEN");
    }
    FakeSignIn(const FakeSignIn&) = delete;
    FakeSignIn& operator=(const FakeSignIn&) = delete;

    FakeFirebase fake;
};

}  // namespace zuvo::test
