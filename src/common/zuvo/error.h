#pragma once
// Exceptions as text, for logs and failure callbacks.
#include <QString>
#include <exception>

namespace zuvo {

// What `e` says, with secrets scrubbed; "unknown error" when `e` is null or not a
// std::exception. Pass std::current_exception() inside a catch block.
QString describe_exception(std::exception_ptr e);

}  // namespace zuvo
