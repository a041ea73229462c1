#pragma once
// The windows are written with their Spanish texts; translateWidgets turns a
// window's texts into the application's language once it is built, and
// retranslateWidgets does it again after a language switch. Each Spanish text
// is kept in a property of its widget or action, so translating twice never
// looks up an already translated text.
//
// Covered: window titles, labels, buttons and their notes, check boxes, group
// boxes, tabs, list and table headers, the items of combo boxes marked with
// markTranslatableItems, menus, and actions with their text, tool tip and
// status tip. A hint "short|long" (setHint) gives the tool tip (short) and the
// status tip (long).

#include <QString>

class QComboBox;
class QObject;
class QWidget;

void translateWidgets(QWidget* window);
void retranslateWidgets(QWidget* window);

// The application's translation of a Spanish text; an empty text stays empty.
QString translatedText(const QString& text);

void setHint(QObject* widgetOrAction, const QString& hint);
void markTranslatableItems(QComboBox* combo);
