#pragma once
// The manager's real parts: settings from setwell, the glanceport preview, the repolink push,
// the shipmast deploy and the codeglass dialog.
#include <memory>

#include "setwell/setwell.h"
#include "sitehall/manager.h"

namespace sitehall {

// Parts bound to these settings values (the model seam stays the real model client).
Parts real_parts(const setwell::Values& values);

// Loads the settings (importing the `.env` beside the program) and builds the manager; the
// tokens are read from the credential store when a command first needs them.
std::unique_ptr<Manager> make_manager();

}  // namespace sitehall
