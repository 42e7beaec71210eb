#pragma once
// What trevix takes from its document library (libtrevix_docs: libzip, poppler, libharu), which
// trevix_core opens on first use so that the assistant's start maps none of them. Every entry
// throws std::runtime_error on failure.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "pdf_layout.h"

namespace trevix::docs {

// An open PDF.
class Pdf {
public:
    virtual ~Pdf() = default;
    virtual int pages() const = 0;
    // The page's text in physical layout or raw order; empty for a page that cannot be read.
    virtual QString text(int page, bool physical_layout) const = 0;
    // The page drawn at `dpi`; throws when there is no such page.
    virtual QImage render(int page, double dpi) const = 0;
};

struct Ops {
    int version;
    // One member of a ZIP file.
    QByteArray (*zip_entry)(const QString& path, const char* entry);
    // Opens a PDF that is neither broken nor locked.
    std::unique_ptr<Pdf> (*open_pdf)(const QString& path);
    // pdf::build.
    QByteArray (*build_pdf)(const std::vector<pdf::Flow>& story, const pdf::Margins& margins,
                            const std::function<void(pdf::Canvas&, int)>& on_page, const QString& title);
};

constexpr int OPS_VERSION = 1;

// The library's entries, loaded on the first call; throws when it cannot be loaded.
const Ops& ops();

}  // namespace trevix::docs

// The one symbol of libtrevix_docs.
extern "C" const trevix::docs::Ops* trevix_docs_ops();
