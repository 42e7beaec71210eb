// The core's side of libtrevix_docs: opened beside this library on first use.
#include <mutex>
#include <stdexcept>

#include "docs/docs_ops.h"
#include "zuvo/library_beside.h"
#include "zuvo/text.h"

namespace trevix {

namespace docs {

const Ops& ops() {
    static std::mutex mutex;
    static const Ops* loaded = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (loaded) return *loaded;
    QString why;
    using Entry = const Ops* (*)();
    const auto entry = reinterpret_cast<Entry>(
        zuvo::platform::library_entry_beside(reinterpret_cast<const void*>(&ops), QStringLiteral("libtrevix_docs"), "trevix_docs_ops", &why));
    if (!entry) throw std::runtime_error("document library not loaded: " + zuvo::u8(why));
    const Ops* o = entry();
    if (!o || o->version != OPS_VERSION) throw std::runtime_error("document library of another version");
    loaded = o;
    return *loaded;
}

}  // namespace docs

namespace pdf {

QByteArray build(const std::vector<Flow>& story, const Margins& margins,
                 const std::function<void(Canvas&, int page_number)>& on_page, const QString& title) {
    return docs::ops().build_pdf(story, margins, on_page, title);
}

}  // namespace pdf

}  // namespace trevix
