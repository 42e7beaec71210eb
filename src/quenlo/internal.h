#pragma once
// Helpers the handlers share: reading stored records the way the handlers expect them, and
// local time from the clock seam.
#include <QDateTime>
#include <QString>
#include <stdexcept>

#include "quenlo.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace quenlo {

// A stored record that lacks what a handler reads, or holds the wrong kind of value.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The member `key` of `obj`; throws RecordError "'key'" when it is missing.
const Json& member(const Json& obj, const char* key);
// The value of `key`, or nullptr-JSON when missing (obj must be an object).
Json member_or_null(const Json& obj, const char* key);
long long whole(const Json& v);   // an integer value, else RecordError
double number(const Json& v);     // any number, else RecordError
QString text(const Json& v);      // a text value, else RecordError
// How a value reads when put into a reply (str() of the stored value).
QString shown(const Json& v);
// The list or object a document must be for a handler that changes or walks it.
Json& as_list(Json& v, const char* doc);
Json& as_object(Json& v, const char* doc);
const Json& as_list(const Json& v, const char* doc);
const Json& as_object(const Json& v, const char* doc);

inline Json js(const QString& s) { return Json(zuvo::u8(s)); }

// Local time now, from the clock seam.
QDateTime local_now();
QDateTime local_time(double epoch_seconds);
// Two digits with a leading zero.
QString two(long long n);
// English month and weekday names, whatever the locale.
QString month_abbr(int month);
QString month_name(int month);
QString weekday_name(int day_of_week);  // 1 = Monday

// Whether an expense entry is of `day`, and the sum of `amt` over a day's entries.
bool on_day(const Json& entry, const QString& day);
double day_total(const Json& expenses, const QString& day);

// The real facilities.
void default_open_url(const QUrl& url);
std::vector<Partition> default_partitions();
Usage default_usage(const QString& mountpoint);
Reach default_connect(const QString& host, int port, double timeout_s);

// The reply of a handler whose change could not be stored.
QString save_failed(const QString& doc);

}  // namespace quenlo
