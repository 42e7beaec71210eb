// The core's side of libquorvane_docs: opened beside this library on the first call of one of
// its tools, then kept for the life of the process.
#include <stdexcept>

#include "docs_ops.h"
#include "documents.h"
#include "quorvane.h"
#include "zuvo/library_beside.h"
#include "zuvo/text.h"

namespace quorvane {

namespace docs {

const Ops& ops() {
    // Loaded once; a failed load is tried again on the next call.
    static const Ops& loaded = zuvo::library_ops_beside<Ops>(
        reinterpret_cast<const void*>(&ops), QStringLiteral("libquorvane_docs"), "quorvane_docs_ops", OPS_VERSION);
    return loaded;
}

}  // namespace docs

QString file_extract(const QString& archive_path, const QString& destination) {
    return docs::ops().file_extract(archive_path, destination);
}
QString file_compress(const QString& source, const QString& output_name, const QString& format) {
    return docs::ops().file_compress(source, output_name, format);
}
QString file_merge(const Json& files, const QString& output_path, const QString& merge_type) {
    return docs::ops().file_merge(files, output_path, merge_type);
}
QString pdf_read_file(const QString& file_path, const QString& pages) {
    return docs::ops().pdf_read_file(file_path, pages);
}
QString pdf_get_info(const QString& file_path) { return docs::ops().pdf_get_info(file_path); }
QString excel_create_file(const QString& filename, const QString& sheet_name) {
    return docs::ops().excel_create_file(filename, sheet_name);
}
QString excel_create_salary_sheet(const Json& workers, const QString& month, const QString& company_name) {
    return docs::ops().excel_create_salary_sheet(workers, month, company_name);
}
QString word_create_file(const QString& filename) { return docs::ops().word_create_file(filename); }
QString ppt_create_presentation(const QString& topic, const Json& slides_content, long long num_slides) {
    return docs::ops().ppt_create_presentation(topic, slides_content, num_slides);
}

}  // namespace quorvane
