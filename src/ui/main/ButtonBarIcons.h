#pragma once
// The 32 × 32 pictures of the main window's button bar, drawn here: one per
// action of the bar, by action name; an empty icon for any other name.

#include <QIcon>

QIcon buttonBarIcon(const QString& actionName);
