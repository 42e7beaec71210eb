#pragma once
// The document-writing tools and their small helpers.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "zuvo/json.h"

namespace quorvane {

using zuvo::Json;

QDateTime local_now();                       // from zuvo::clock()
QString stamp_text(const QDateTime& t);      // "%Y%m%d_%H%M%S"
QString month_year_text(const QDate& d);     // "%B %Y"
std::optional<QDate> parse_month_year(const QString& text);  // "%B %Y", any case
int salary_working_days(const QString& month_text);
QString safe_name_part(const QString& text); // separators and control characters -> "_"
QString ppt_file_name(const QString& topic, const QString& stamp);
// A value as text: texts unchanged, numbers in their ordinary form, True/False/None.
QString value_text(const Json& v);
Json _auto_generate_slides(const QString& topic, long long num);

QString excel_create_file(const QString& filename, const QString& sheet_name);
QString excel_create_salary_sheet(const Json& workers, const QString& month, const QString& company_name);
QString word_create_file(const QString& filename);
QString ppt_create_presentation(const QString& topic, const Json& slides_content, long long num_slides);

}  // namespace quorvane
