#pragma once
// The small builders of the live window's controls, shared by the window and
// its pages. Each control keeps the name the form gives it, so that tests
// find it by name.

#include <initializer_list>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace sessionwidgets {

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const char* text);
// A frame with the styled panel's border.
QFrame* panel(QWidget* parent, const char* name);
// Never the dialog's default button: Enter is not a command of the window.
QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint = nullptr);
QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<const char*> items = {});

}  // namespace sessionwidgets
