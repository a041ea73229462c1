#pragma once
// The arithmetic and text rules of the study data dialog, apart from its
// widgets: the training zone, the age at the record date and the memo lines.

#include <QDate>
#include <QString>

struct TrainingZone {
    int max = 0;
    int subMax = 0;
};

// base − age and 85 % of it, rounded half up in exact integers (170 gives 145).
TrainingZone trainingZone(int maxHeartRateBase, int age);

// Whole years from birth to the record date; 0 when either date is not valid.
int ageAtRecordDate(const QDate& birthDate, const QDate& recordDate);

// Keeps the first lineBreaks carriage returns and line feeds and deletes the
// later ones; where a deleted break stood between two characters that are not
// blanks, one blank keeps the words apart.
QString limitMemoLines(const QString& text, int lineBreaks);
