// The guardian's side of libsentrel_cv: opened from the program's library folder on first use.
#include "cv/cv_ops.h"
#include "zuvo/library_beside.h"

namespace sentrel::cv_ops {

const Ops& ops() {
    // Loaded once; a failed load is tried again on the next call.
    static const Ops& loaded = zuvo::library_ops_in<Ops>(
        zuvo::libraries_folder(), QStringLiteral("libsentrel_cv"), "sentrel_cv_ops", OPS_VERSION);
    return loaded;
}

}  // namespace sentrel::cv_ops
