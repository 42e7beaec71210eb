#pragma once
// Name rules shared by every caller that turns a user's words into a folder or repository.
#include <QString>

namespace zuvo {

// Repository names as the repository host accepts them: 1 to 100 of A-Z a-z 0-9 . _ -,
// not "." or "..", not ending in ".git".
bool valid_repo_name(const QString& name);

}  // namespace zuvo
