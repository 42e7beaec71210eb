#pragma once
// `.env` files: KEY=value lines as the assistant's programs read them.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace zuvo {

// `.env` lines as key/value pairs in file order; nullopt when the file is not UTF-8 text.
// A missing file gives an empty list. Lines without "=", comments and empty keys are skipped;
// blanks around keys and values and the quotes around a value are dropped.
std::optional<std::vector<std::pair<QString, QString>>> read_dotenv(const QString& path);

}  // namespace zuvo
