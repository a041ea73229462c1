/*
 * Checks number text and rewrites it in place, turning points and commas into the locale's
 * separator before counting them.
 */
#include "ui/common/DecimalKeyFilter.h"

#include "platform/qt/DisplayFormat.h"

#include <QLineEdit>

namespace {

QChar userSeparator()
{
    // A QChar holds one UTF-16 unit, so a separator of another length falls back to a point.
    const QString separator = QString::fromStdString(displayformat::decimalSeparator());
    return separator.size() == 1 ? separator.front() : QChar('.');
}

}  // namespace

QValidator::State DecimalKeyFilter::validate(QString& text, int& /*position*/) const
{
    const QChar separator = userSeparator();
    int separators = 0;
    for (QChar& c : text) {
        if (c == '.' || c == ',') c = separator;
        if (c == separator)
            ++separators;
        else if (c < '0' || c > '9')
            return Invalid;
    }
    // Empty text is acceptable; "1.2,3" counts two separators and is refused.
    return separators <= 1 ? Acceptable : Invalid;
}

void filterDecimalKey(QLineEdit& edit)
{
    edit.setValidator(new DecimalKeyFilter(&edit));
}
