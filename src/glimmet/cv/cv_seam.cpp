// Camera vision's side of libglimmet_cv: opened from the program's library folder on first use.
#include "cv/cv_ops.h"
#include "zuvo/library_beside.h"

namespace glimmet::cv_ops {

const Ops& ops() {
    // Loaded once; a failed load is tried again on the next call.
    static const Ops& loaded = zuvo::library_ops_in<Ops>(
        zuvo::libraries_folder(), QStringLiteral("libglimmet_cv"), "glimmet_cv_ops", OPS_VERSION);
    return loaded;
}

}  // namespace glimmet::cv_ops
