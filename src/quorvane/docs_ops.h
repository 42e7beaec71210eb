#pragma once
// The tools over libzip, libarchive, poppler, qpdf and libxlsxwriter live in libquorvane_docs,
// which the plugin opens on their first call so that the assistant's start maps none of them.
#include <QString>

#include "zuvo/json.h"

namespace quorvane::docs {

struct Ops {
    int version;
    QString (*file_extract)(const QString& archive_path, const QString& destination);
    QString (*file_compress)(const QString& source, const QString& output_name, const QString& format);
    QString (*file_merge)(const zuvo::Json& files, const QString& output_path, const QString& merge_type);
    QString (*pdf_read_file)(const QString& file_path, const QString& pages);
    QString (*pdf_get_info)(const QString& file_path);
    QString (*excel_create_file)(const QString& filename, const QString& sheet_name);
    QString (*excel_create_salary_sheet)(const zuvo::Json& workers, const QString& month, const QString& company_name);
    QString (*word_create_file)(const QString& filename);
    QString (*ppt_create_presentation)(const QString& topic, const zuvo::Json& slides_content, long long num_slides);
};

constexpr int OPS_VERSION = 1;

// The library's entries, loaded on the first call; throws std::runtime_error when it cannot be.
const Ops& ops();

}  // namespace quorvane::docs

// The one symbol of libquorvane_docs.
extern "C" const quorvane::docs::Ops* quorvane_docs_ops();
