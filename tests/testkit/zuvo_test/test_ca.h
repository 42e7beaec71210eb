#pragma once
// A throw-away certificate authority made with openssl once per test process, and a
// server certificate for 127.0.0.1 and localhost signed by it.
#include <string>

namespace zuvo::test {

struct TestCA {
    std::string ca_cert;      // PEM file to trust (ZUVO_CA_FILE)
    std::string server_cert;  // PEM file for fake servers
    std::string server_key;
};

const TestCA& test_ca();

}  // namespace zuvo::test
