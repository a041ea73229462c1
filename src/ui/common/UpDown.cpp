/*
 * Stacks two small arrow buttons that step a clamped position by one and report each click with
 * its direction.
 */
#include "ui/common/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

UpDown::UpDown(QWidget* parent, const char* name, int min, int max) : QWidget(parent), min_(min), max_(max)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const bool up : {true, false}) {
        auto* button = new QToolButton(this);
        button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(18, 12);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, up] {
            // The position moves before the signal, so listeners see the new one; at a limit it
            // stays put, yet the click is still signalled.
            setPosition(position_ + (up ? 1 : -1));
            emit clicked(this, up);
        });
    }
}

void UpDown::setPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
}
