// The entries of libquorvane_docs. Built with hidden symbols: only quorvane_docs_ops is seen, so
// the tools here never bind to the plugin's forwarders of the same names.
#include "docs_ops.h"

#include "documents.h"
#include "quorvane.h"

extern "C" __attribute__((visibility("default"))) const quorvane::docs::Ops* quorvane_docs_ops() {
    using namespace quorvane;
    static const docs::Ops ops{docs::OPS_VERSION,       &file_extract,      &file_compress,
                               &file_merge,             &pdf_read_file,     &pdf_get_info,
                               &excel_create_file,      &excel_create_salary_sheet,
                               &word_create_file,       &ppt_create_presentation};
    return &ops;
}
