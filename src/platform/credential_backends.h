#pragma once
// The system's own credential store for this platform, or null where there is none.
#include <memory>

#include "zuvo/credentials.h"

namespace zuvo::platform {

std::unique_ptr<CredentialStore> make_system_credential_store();

}  // namespace zuvo::platform
