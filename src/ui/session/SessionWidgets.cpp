/*
 * Builds labels, frames, buttons and combo boxes as children of the given parent, which deletes
 * them, and names each through named().
 */
#include "ui/session/SessionWidgets.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "ui/common/WidgetTranslation.h"

namespace sessionwidgets {

QLabel* label(QWidget* parent, const char* name, const char* text)
{
    return named(new QLabel(QString::fromUtf8(text), parent), name);
}

QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint)
{
    // The text and the hint are read as UTF-8, so accented literals come through whole.
    auto* b = named(new QPushButton(QString::fromUtf8(text), parent), name);
    b->setAutoDefault(false);
    if (hint) setHint(b, QString::fromUtf8(hint));
    return b;
}

QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* c = named(new QComboBox(parent), name);
    // Items keep the order of the list, so an item's index is its place there.
    for (const char* item : items)
        c->addItem(item);
    return c;
}

}  // namespace sessionwidgets
