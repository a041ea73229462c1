/*
 * Keeps a whole number within a range and steps it with two stacked arrow buttons. A click first
 * moves the position through setPosition and then emits clicked, so a listener already reads the
 * new value; setPosition by itself emits nothing.
 */
#include "ui/settings/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QToolButton* arrowButton(Qt::ArrowType arrow, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setFixedSize(18, 12);
    // Holding an arrow down repeats the click, one step each time.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// std::clamp needs minimum to be no greater than maximum.
UpDown::UpDown(const char* name, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), position_(std::clamp(position, minimum, maximum))
{
    setObjectName(name);
    upButton = arrowButton(Qt::UpArrow, this);
    downButton = arrowButton(Qt::DownArrow, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(upButton);
    layout->addWidget(downButton);
    connect(upButton, &QToolButton::clicked, this, [this] {
        setPosition(position_ + 1);
        // Emitted even at the limit: with a maximum of 10, a click at 10 leaves 10 and still
        // reports up.
        emit clicked(true);
    });
    connect(downButton, &QToolButton::clicked, this, [this] {
        setPosition(position_ - 1);
        emit clicked(false);
    });
}

void UpDown::setPosition(int position)
{
    position_ = std::clamp(position, minimum_, maximum_);
}
