// dernwick's side of libdernwick_cv: opened from the program's library folder on first use.
#include "cv/cv_ops.h"
#include "zuvo/library_beside.h"

namespace dernwick::cv_ops {

const Ops& ops() {
    // Loaded once; a failed load is tried again on the next call.
    static const Ops& loaded = zuvo::library_ops_in<Ops>(
        zuvo::libraries_folder(), QStringLiteral("libdernwick_cv"), "dernwick_cv_ops", OPS_VERSION);
    return loaded;
}

}  // namespace dernwick::cv_ops
