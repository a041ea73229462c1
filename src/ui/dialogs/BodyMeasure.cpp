/*
 * Chooses a conversion factor and a plausible range from the working units, and turns a stored
 * text into the shown one and back. A factor of 1.0 marks the metric measures, where no number is
 * converted and the text only passes through the decimal helpers.
 */
#include "ui/dialogs/BodyMeasure.h"

#include "platform/NumberFormat.h"
#include "platform/NumberText.h"
#include "platform/qt/DisplayFormat.h"
#include "ui/dialogs/WorkingUnits.h"

namespace {

constexpr double kPoundsPerKilogram = 1.0 / 0.45359237;
constexpr double kInchesPerMetre = 1.0 / 0.0254;

bool imperial(const WorkingUnits& units)
{
    return QString::fromStdString(units.speed).compare("mph", Qt::CaseInsensitive) == 0;
}

std::optional<double> typedNumber(const QString& text)
{
    return numbertext::readDecimal(text.trimmed().toStdString());
}

}  // namespace

BodyMeasure weightMeasure(const WorkingUnits& units)
{
    if (imperial(units)) return {"lb", kPoundsPerKilogram, 4, 880};
    return {"kg", 1.0, 2, 400};
}

BodyMeasure heightMeasure(const WorkingUnits& units)
{
    if (imperial(units)) return {"in", kInchesPerMetre, 20, 98};
    return {"m", 1.0, 0.5, 2.5};
}

QString BodyMeasure::shownText(const std::string& stored) const
{
    const std::optional<double> value = numbertext::readDecimal(stored);
    if (perStored == 1.0 || !value) return displayformat::toLocaleDecimal(QString::fromStdString(stored));
    return QString::fromStdString(
        numberformat::formatPrintf(displayformat::decimalSeparator(), "%.1f", *value * perStored));
}

std::string BodyMeasure::storedText(const QString& shown, const std::string& stored) const
{
    // Without this test an untouched 80 kg, shown as 176.4 lb, would come back as 80.01.
    if (shown == shownText(stored)) return stored;
    const std::optional<double> value = typedNumber(shown);
    if (perStored == 1.0 || !value) return displayformat::toStoredDecimal(shown);
    // Written with a point whatever separator the user has, to four significant digits: 70 in is
    // stored as 1.778 m.
    return numberformat::formatPrintf(".", "%.4g", *value / perStored);
}

std::optional<double> BodyMeasure::storedValue(const QString& shown, const std::string& stored) const
{
    return numbertext::readDecimal(storedText(shown, stored));
}

bool BodyMeasure::accepts(const QString& shown) const
{
    if (shown.trimmed().isEmpty()) return true;
    const std::optional<double> value = typedNumber(shown);
    return value && *value >= minimum && *value <= maximum;
}
