#pragma once
// A patient's weight and height as the study data dialog shows them. Studies
// store kilograms and metres with a point (the report's body mass index and
// the ergometer's METs read them so); a user whose treadmill speed is in mph
// works in pounds and inches, converted on the way in and out. Each measure has
// a plausible range in its shown unit, so a height typed in centimetres where
// metres are asked for is refused instead of stored.

#include <QString>
#include <optional>
#include <string>

struct WorkingUnits;

struct BodyMeasure {
    QString unit;
    // Shown units in one stored unit.
    double perStored = 1.0;
    double minimum = 0.0;
    double maximum = 0.0;

    // The stored text in the user's separator, converted when the units differ; a text
    // that is no number shows as it is.
    QString shownText(const std::string& stored) const;
    // What the study stores for the shown text, where stored is what it holds now. A text
    // still as that was shown keeps it, so accepting the dialog unchanged never rounds a
    // converted value.
    std::string storedText(const QString& shown, const std::string& stored) const;
    // storedText as a number; none when it is no number.
    std::optional<double> storedValue(const QString& shown, const std::string& stored) const;
    // An empty text (nothing measured) or a number within the range.
    bool accepts(const QString& shown) const;
};

BodyMeasure weightMeasure(const WorkingUnits& units);
BodyMeasure heightMeasure(const WorkingUnits& units);
