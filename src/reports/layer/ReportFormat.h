#pragma once
// Numbers and dates as the reports print them: numbers in the user's locale
// as the windows show them (displayformat), one decimal separator for every
// number of a page; dates in the form of the report's language.

#include <QLocale>
#include <QString>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/DateTime.h"

class ReportFormat {
public:
    // Dates in the user's locale as it is when they are written, or in the one given.
    ReportFormat() = default;
    explicit ReportFormat(QLocale dates) : dates_(std::move(dates)) {}

    // A picture pattern ("0", "0.0", "0.00", "0 'bpm'") as numberformat::formatFloat takes it.
    QString number(double value, std::string_view pattern) const;
    // printf with the user's decimal separator ("%5.2f", "%2.2i:%2.2i", "%i/%i mmHg").
    template <typename... Args>
    QString printf(const char* format, Args... args) const;

    QString shortDate(TDateTime t) const;
    QString shortDateTime(TDateTime t) const;
    // A day fraction by the tokens "hh", "nn", "ss", "dd", "mm", "yyyy" ("hh:nn:ss", "nn:ss");
    // other characters are copied. Rounded to the millisecond first.
    QString dateTime(TDateTime t, const QString& format) const;

    std::string separator() const;

private:
    std::optional<QLocale> dates_;
};

#include "platform/NumberFormat.h"

template <typename... Args>
QString ReportFormat::printf(const char* format, Args... args) const
{
    return QString::fromStdString(numberformat::formatPrintf(separator(), format, args...));
}
