#include "zuvo_test/fake_services_env.h"

#include <stdexcept>

#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/test_ca.h"

namespace zuvo::test {

QProcessEnvironment fake_services_env(const QString& rest_base_url, const QString& live_host) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "ZUVO_MODULES_DIR",
                          "ZUVO_NO_SPLASH", "GEMINI_API_KEY", "VERCEL_TOKEN", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"})
        env.remove(v);
    env.insert("ZUVO_CA_FILE", QString::fromStdString(test_ca().ca_cert));
    Json hosts;
    if (read_json_file(QStringLiteral(ZUVO_ENDPOINTS_JSON), hosts) != StoreState::Ok || !hosts.is_object())
        throw std::runtime_error("cannot read the shipped host list " ZUVO_ENDPOINTS_JSON);
    for (auto it = hosts.begin(); it != hosts.end(); ++it) env.insert("ZUVO_ENDPOINT_" + qs(it.key()).toUpper(), rest_base_url);
    env.insert("ZUVO_ENDPOINT_GEMINI_LIVE", live_host);
    return env;
}

QProcessEnvironment user_program_env(const QString& rest_base_url, const QString& live_host, const QString& home,
                                     const QString& tmp, const QString& display) {
    QProcessEnvironment env = fake_services_env(rest_base_url, live_host);
    env.insert("HOME", home);
    env.insert("TMPDIR", tmp);
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

}  // namespace zuvo::test
