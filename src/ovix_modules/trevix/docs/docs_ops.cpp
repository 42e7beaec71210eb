// The entries of libtrevix_docs. Built with hidden symbols: only trevix_docs_ops is seen, so
// nothing here binds to the same names in trevix_core.
#include <QFile>
#include <poppler/qt5/poppler-qt5.h>
#include <stdexcept>
#include <zip.h>

#include "docs/docs_ops.h"

namespace trevix::docs {

namespace {

QByteArray zip_entry(const QString& path, const char* entry) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw std::runtime_error("File is not a zip file (" + msg + ")");
    }
    zip_stat_t st;
    if (zip_stat(z, entry, 0, &st) != 0) {
        zip_close(z);
        throw std::runtime_error(std::string("There is no item named '") + entry + "' in the archive");
    }
    zip_file_t* f = zip_fopen(z, entry, 0);
    QByteArray data;
    if (f) {
        data.resize(int(st.size));
        const zip_int64_t n = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (n < 0) data.clear();
        else data.resize(int(n));
    }
    zip_close(z);
    if (!f) throw std::runtime_error("cannot read the document part");
    return data;
}

class PopplerPdf : public Pdf {
public:
    explicit PopplerPdf(std::unique_ptr<Poppler::Document> doc) : doc_(std::move(doc)) {}
    int pages() const override { return doc_->numPages(); }
    QString text(int i, bool physical_layout) const override {
        std::unique_ptr<Poppler::Page> page(doc_->page(i));
        if (!page) return QString();
        return page->text(QRectF(), physical_layout ? Poppler::Page::PhysicalLayout : Poppler::Page::RawOrderLayout);
    }
    QImage render(int i, double dpi) const override {
        std::unique_ptr<Poppler::Page> page(doc_->page(i));
        if (!page) throw std::runtime_error("no page");
        return page->renderToImage(dpi, dpi);
    }

private:
    std::unique_ptr<Poppler::Document> doc_;
};

std::unique_ptr<Pdf> open_pdf(const QString& path) {
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    if (!doc) throw std::runtime_error("cannot open the PDF");
    if (doc->isLocked()) throw std::runtime_error("the PDF is encrypted");
    return std::make_unique<PopplerPdf>(std::move(doc));
}

}  // namespace

}  // namespace trevix::docs

extern "C" __attribute__((visibility("default"))) const trevix::docs::Ops* trevix_docs_ops() {
    static const trevix::docs::Ops ops{trevix::docs::OPS_VERSION, &trevix::docs::zip_entry, &trevix::docs::open_pdf,
                                       &trevix::pdf::build};
    return &ops;
}
