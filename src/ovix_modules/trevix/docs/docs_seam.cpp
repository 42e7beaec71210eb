// The core's side of libtrevix_docs: opened beside this library on first use.
#include <stdexcept>

#include "docs/docs_ops.h"
#include "zuvo/library_beside.h"
#include "zuvo/text.h"

namespace trevix {

namespace docs {

const Ops& ops() {
    // Loaded once; a failed load is tried again on the next call.
    static const Ops& loaded = zuvo::library_ops_beside<Ops>(
        reinterpret_cast<const void*>(&ops), QStringLiteral("libtrevix_docs"), "trevix_docs_ops", OPS_VERSION);
    return loaded;
}

}  // namespace docs

namespace pdf {

QByteArray build(const std::vector<Flow>& story, const Margins& margins,
                 const std::function<void(Canvas&, int page_number)>& on_page, const QString& title) {
    return docs::ops().build_pdf(story, margins, on_page, title);
}

}  // namespace pdf

}  // namespace trevix
