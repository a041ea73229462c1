#include "ui/dialogs/StudyDataRules.h"

TrainingZone trainingZone(int maxHeartRateBase, int age)
{
    const int max = maxHeartRateBase - age;
    // floor((85 × max + 50) / 100), also below zero.
    const int scaled = 85 * max + 50;
    const int subMax = scaled >= 0 ? scaled / 100 : -((-scaled + 99) / 100);
    return {max, subMax};
}

int ageAtRecordDate(const QDate& birthDate, const QDate& recordDate)
{
    if (!birthDate.isValid() || !recordDate.isValid()) return 0;
    int age = recordDate.year() - birthDate.year();
    if (birthDate.month() > recordDate.month() ||
        (birthDate.month() == recordDate.month() && birthDate.day() > recordDate.day()))
        --age;
    return age;
}

QString limitMemoLines(const QString& text, int lineBreaks)
{
    QString kept;
    kept.reserve(text.size());
    int returns = 0, feeds = 0;
    bool removed = false;
    for (const QChar c : text) {
        const bool isReturn = c == '\r', isFeed = c == '\n';
        if ((isReturn && returns++ >= lineBreaks) || (isFeed && feeds++ >= lineBreaks)) {
            removed = true;
            continue;
        }
        if (removed && !kept.isEmpty() && !kept.back().isSpace() && !c.isSpace()) kept += ' ';
        removed = false;
        kept += c;
    }
    return kept;
}
