#pragma once
// An up-down control: two arrow buttons over a position within a range.
// Only the direction of a click counts for its owner.

#include <QWidget>

class UpDown : public QWidget {
    Q_OBJECT

public:
    UpDown(QWidget* parent, const char* name, int min, int max);

    int min() const { return min_; }
    int max() const { return max_; }
    int position() const { return position_; }
    // Kept within the range.
    void setPosition(int position);

signals:
    void clicked(UpDown* sender, bool up);

private:
    int min_;
    int max_;
    int position_ = 0;
};
