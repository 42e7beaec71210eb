#include "zuvo/kept_file.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zuvo::kept {

// XXH3: the kept pictures are checked whole at each start, some megabytes on the GUI thread.
quint64 check_of(const char* p, qsizetype n) { return quint64(XXH3_64bits(p, size_t(n))); }

}  // namespace zuvo::kept
