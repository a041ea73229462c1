#pragma once
// The pair of arrows beside a number field: it holds a whole position within
// its range, moves it one step per click and says which way it was clicked.
// The field beside it is written by its owner.

#include <QWidget>

class QToolButton;

class UpDown : public QWidget {
    Q_OBJECT

public:
    UpDown(const char* name, int minimum, int maximum, int position, QWidget* parent = nullptr);

    int position() const { return position_; }
    // Held within the range.
    void setPosition(int position);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

    QToolButton* upButton;
    QToolButton* downButton;

signals:
    void clicked(bool up);

private:
    int minimum_;
    int maximum_;
    int position_;
};
