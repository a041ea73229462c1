/*
 * Converts colours to and from Qt's dialog, and holds the process-wide pointer that colorDialogs
 * hands out.
 */
#include "ui/common/QtColorDialogs.h"

#include <QApplication>
#include <QColorDialog>

std::optional<TColor> QtColorDialogs::chooseColor(TColor initial)
{
    const QColor chosen = QColorDialog::getColor(displays::toQColor(initial), QApplication::activeWindow());
    if (!chosen.isValid()) return std::nullopt;
    return displays::fromQColor(chosen);
}

namespace {
QtColorDialogs qtColorDialogs;
ColorDialogs* current = &qtColorDialogs;
}  // namespace

ColorDialogs& colorDialogs()
{
    return *current;
}

void setColorDialogs(ColorDialogs* dialogs)
{
    // Null puts the Qt dialog back, so colorDialogs never dereferences a null pointer.
    current = dialogs ? dialogs : &qtColorDialogs;
}
