#pragma once
// The main window of the program until the real one with its actions exists.

#include <QMainWindow>

class PlaceholderMainWindow : public QMainWindow {
public:
    PlaceholderMainWindow();
};
