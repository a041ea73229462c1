/*
 * Turns ages, dates and memo text into values for a form, with no state carried from one call to
 * the next. Unusable dates come back as 0 or an empty optional. Only readBirthDate works in
 * stages: the shown format in the user's locale, then in the C locale, then numericDate, with one
 * range check over whichever stage succeeded.
 */
#include "ui/dialogs/StudyDataRules.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

QDate numericDate(const QString& text, bool monthFirst)
{
    static const QRegularExpression yearFirst(R"(^(\d{4})[/.\- ](\d{1,2})[/.\- ](\d{1,2})$)");
    static const QRegularExpression yearLast(R"(^(\d{1,2})[/.\- ](\d{1,2})[/.\- ](\d{4})$)");
    if (const QRegularExpressionMatch match = yearFirst.match(text); match.hasMatch())
        return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // An impossible date such as 31/02/1960 still matches; QDate makes it invalid, and the
    // caller's isValid check rejects it.
    const QRegularExpressionMatch match = yearLast.match(text);
    if (!match.hasMatch()) return {};
    const int first = match.captured(1).toInt(), second = match.captured(2).toInt();
    const int year = match.captured(3).toInt();
    return monthFirst ? QDate(year, first, second) : QDate(year, second, first);
}

}  // namespace

TrainingZone trainingZone(int maxHeartRateBase, int age)
{
    const int max = maxHeartRateBase - age;
    // floor((85 × max + 50) / 100), also below zero.
    const int scaled = 85 * max + 50;
    // Integer division truncates toward zero, so negatives need their own branch: max −1 gives
    // scaled −35 and −(134 / 100) = −1, where plain division would give 0.
    const int subMax = scaled >= 0 ? scaled / 100 : -((-scaled + 99) / 100);
    return {max, subMax};
}

int ageAtRecordDate(const QDate& birthDate, const QDate& recordDate)
{
    if (!birthDate.isValid() || !recordDate.isValid()) return 0;
    int age = recordDate.year() - birthDate.year();
    // A birthday on the record date itself counts: born 15 June 1960, the age is 39 on 14 June
    // 2000 and 40 the day after.
    if (birthDate.month() > recordDate.month() ||
        (birthDate.month() == recordDate.month() && birthDate.day() > recordDate.day()))
        --age;
    return age;
}

std::optional<QDate> readBirthDate(const QString& text, const QString& shownFormat)
{
    const QString typed = text.simplified();
    QDate date = QLocale().toDate(typed, shownFormat);
    if (!date.isValid()) date = QLocale::c().toDate(typed, shownFormat);
    // With "dd/MM/yyyy" the M stands at 3 and the d at 0, so 03/04/1960 reads as 3 April.
    if (!date.isValid()) date = numericDate(typed, shownFormat.indexOf('M') < shownFormat.indexOf('d'));
    // No birth date falls before 1900; this also keeps a year typed in two digits from reading as the first century.
    if (!date.isValid() || date.year() < 1900) return std::nullopt;
    return date;
}

QString limitMemoLines(const QString& text, int lineBreaks)
{
    QString kept;
    kept.reserve(text.size());
    int returns = 0, feeds = 0;
    bool removed = false;
    for (const QChar c : text) {
        const bool isReturn = c == '\r', isFeed = c == '\n';
        // Returns and feeds are counted apart, so a CR LF pair uses up one of each: with a limit
        // of 1, "a\r\nb\r\nc" becomes "a\r\nb c".
        if ((isReturn && returns++ >= lineBreaks) || (isFeed && feeds++ >= lineBreaks)) {
            removed = true;
            continue;
        }
        // The blank waits for the next kept character, so a run of deleted breaks leaves one blank
        // and a deleted break at the end leaves none.
        if (removed && !kept.isEmpty() && !kept.back().isSpace() && !c.isSpace()) kept += ' ';
        removed = false;
        kept += c;
    }
    return kept;
}
