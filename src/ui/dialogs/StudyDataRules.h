#pragma once
// The arithmetic and text rules of the study data dialog, apart from its
// widgets: the training zone, the age at the record date, the birth date as
// typed and the memo lines.

#include <QDate>
#include <QString>
#include <optional>

struct TrainingZone {
    int max = 0;
    int subMax = 0;
};

// base − age and 85 % of it, rounded half up in exact integers (170 gives 145).
TrainingZone trainingZone(int maxHeartRateBase, int age);

// Whole years from birth to the record date; 0 when either date is not valid.
int ageAtRecordDate(const QDate& birthDate, const QDate& recordDate);

// A birth date as the user types it: in the form the field shows it (month
// names in the user's language or in English), or as day, month and year in
// digits in the order that form puts them, or as year, month and day, with
// '/', '-', '.' or a blank between the numbers. None for a text that reads as
// no date, for a year not written in four digits and for a year before 1900.
std::optional<QDate> readBirthDate(const QString& text, const QString& shownFormat);

// Keeps the first lineBreaks carriage returns and line feeds and deletes the
// later ones; where a deleted break stood between two characters that are not
// blanks, one blank keeps the words apart.
QString limitMemoLines(const QString& text, int lineBreaks);
