// The document tools' texts and plans: names, stamps, months and the built-in slide plan.
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "documents.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"

namespace quorvane {

using zuvo::qs;
using zuvo::u8;

QDateTime local_now() { return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(zuvo::clock().wall() * 1000.0))); }

QString stamp_text(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMdd_HHmmss")); }

namespace {

const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

}  // namespace

QString month_year_text(const QDate& d) { return QString::fromLatin1(MONTHS[d.month() - 1]) + ' ' + QString::number(d.year()); }

// "%B %Y": a full month name (any case), blanks, a four-digit year.
std::optional<QDate> parse_month_year(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^([A-Za-z]+)\\s+(\\d{4})$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    for (int i = 0; i < 12; ++i)
        if (m.captured(1).compare(QLatin1String(MONTHS[i]), Qt::CaseInsensitive) == 0) return QDate(m.captured(2).toInt(), i + 1, 1);
    return std::nullopt;
}

int salary_working_days(const QString& month_text) {
    const auto first = parse_month_year(month_text);
    if (!first) return 26;
    return int(first->daysTo(first->addMonths(1))) - 8;
}

QString safe_name_part(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c == '/' || c == '\\' || c.unicode() < 0x20) c = '_';
    return out;
}

Json _auto_generate_slides(const QString& topic, long long num) {
    const std::string T = u8(topic);
    const std::string today = u8(local_now().date().toString(Qt::ISODate));
    auto entry = [](const std::string& title, std::vector<std::string> bullets) {
        return Json{{"title", title}, {"bullets", bullets}};
    };
    Json all = Json::array();
    all.push_back(Json{{"title", T}, {"content", "A comprehensive presentation on " + T + "\n\nPrepared by KESMAR AI Assistant\n" + today}});
    all.push_back(entry("Table of Contents", {"1. Introduction & Overview", "2. Key Concepts", "3. Main Features & Benefits",
                                              "4. Implementation / Process", "5. Case Study / Examples", "6. Challenges & Solutions",
                                              "7. Conclusion & Next Steps"}));
    all.push_back(entry("Introduction to " + T,
                        {T + " ek important concept hai jo aaj ke daur mein bahut relevant hai", "Yeh presentation iske key aspects cover karti hai",
                         "Hum iske fayde, challenges aur applications dekhenge", "Understanding " + T + " is essential for modern professionals",
                         "Let's dive deep into this fascinating subject"}));
    all.push_back(entry("Key Concepts & Core Ideas", {"Fundamental principles of " + T, "Core components and building blocks",
                                                      "How the key elements work together", "Important terminology and definitions",
                                                      "Theoretical framework and models"}));
    all.push_back(entry("Features & Benefits", {"Primary advantages of " + T, "Efficiency improvements and cost savings",
                                                "Enhanced performance and scalability", "Better user experience and satisfaction",
                                                "Long-term strategic value"}));
    all.push_back(entry("Implementation & Process", {"Step 1: Planning and preparation", "Step 2: Resource allocation",
                                                     "Step 3: Execution and deployment", "Step 4: Testing and quality assurance",
                                                     "Step 5: Monitoring and optimization"}));
    all.push_back(entry("Challenges & Solutions", {"Common challenges faced during implementation", "How to overcome technical barriers",
                                                   "Risk mitigation strategies", "Best practices from industry experts",
                                                   "Lessons learned from case studies"}));
    all.push_back(entry("Conclusion & Next Steps", {T + " has transformative potential", "Key takeaways from this presentation",
                                                    "Recommended action items", "Resources for further learning", "Q&A and open discussion"}));
    // A slice [:num]: negative counts from the end.
    const long long size = 8;
    long long end = num < 0 ? std::max<long long>(size + num, 0) : std::min(num, size);
    Json out = Json::array();
    for (long long i = 0; i < end; ++i) out.push_back(all[size_t(i)]);
    return out;
}

QString ppt_file_name(const QString& topic, const QString& stamp) {
    QString cut;
    int taken = 0;
    for (const uint cp : topic.toUcs4()) {
        if (taken++ == 30) break;
        cut += QString::fromUcs4(&cp, 1);
    }
    for (QChar& c : cut)
        if (c == ' ' || QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) c = '_';
    return QStringLiteral("KESMAR_PPT_") + cut + '_' + stamp + QStringLiteral(".pptx");
}

QString value_text(const Json& v) {
    if (v.is_string()) return qs(v.get<std::string>());
    if (v.is_number_float()) return qs(zuvo::py_float(v.get<double>()));
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.is_null()) return QStringLiteral("None");
    return qs(v.dump());
}

}  // namespace quorvane
