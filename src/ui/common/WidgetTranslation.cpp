/*
 * Walks a window, its child widgets and its actions and sets their visible texts in the
 * application's language. The first visit records each source text in a dynamic property of the
 * object that owns it; later visits look up that record instead of the text on screen, so both
 * public entry points can share one walk. Hints and the combo box mark are properties too, and
 * have to be set before the walk to count in it.
 */
#include "ui/common/WidgetTranslation.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "platform/Translator.h"

namespace {

constexpr const char* kHint = "ostrelineHint";
constexpr const char* kTranslatableItems = "ostrelineTranslatableItems";

// The Spanish text kept under name, recorded from current the first time.
QString sourceText(QObject* object, const char* name, const QString& current)
{
    const QByteArray key = QByteArray("ostrelineSource_") + name;
    // Once a record exists, current is ignored: a text that code sets after the first pass gives
    // way to the recorded one at the next pass.
    const QVariant kept = object->property(key.constData());
    if (kept.isValid()) return kept.toString();
    object->setProperty(key.constData(), current);
    return current;
}

QString translatedSource(QObject* object, const char* name, const QString& current)
{
    return translatedText(sourceText(object, name, current));
}

QString indexedName(const char* name, int index)
{
    // One object can hold many texts, so each gets a key by its position: the tab at index 2 is
    // recorded under "ostrelineSource_tab_2". Moving tabs after the first pass would pair them
    // with each other's records.
    return QString("%1_%2").arg(name).arg(index);
}

// Tool tip and status tip from the object's hint, when it has one.
template <typename T>
void translateHint(T* object)
{
    const QVariant hint = object->property(kHint);
    if (!hint.isValid()) return;
    const QString text = translatedText(hint.toString());
    // The hint is translated whole and split afterwards, so its catalogue entry holds both parts.
    // "a|b" gives tool tip "a" and status tip "b"; without a bar both get the full text.
    const qsizetype bar = text.indexOf('|');
    object->setToolTip(bar < 0 ? text : text.left(bar));
    object->setStatusTip(bar < 0 ? text : text.mid(bar + 1));
}

void translateAction(QAction* action)
{
    // A menu's own action follows the menu's title.
    const auto* menu = qobject_cast<QMenu*>(action->parent());
    if (action->isSeparator() || (menu && menu->menuAction() == action)) return;
    // An action with neither a text nor a record is left alone; one whose text was emptied after
    // it was recorded gets it back.
    if (!action->text().isEmpty() || action->property("ostrelineSource_text").isValid())
        action->setText(translatedSource(action, "text", action->text()));
    translateHint(action);
}

void translateHeader(QObject* owner, const char* name, int column, QTreeWidgetItem* header)
{
    // The record sits on the tree, because a header item is no QObject and has no properties of
    // its own.
    header->setText(column,
                    translatedSource(owner, indexedName(name, column).toUtf8().constData(), header->text(column)));
}

void translateWidget(QWidget* widget)
{
    if (widget->isWindow() && !widget->windowTitle().isEmpty())
        widget->setWindowTitle(translatedSource(widget, "title", widget->windowTitle()));
    translateHint(widget);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // An empty label is skipped so that no empty source is recorded; a text put in later is
        // recorded at the next pass.
        if (!label->text().isEmpty()) label->setText(translatedSource(label, "text", label->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!button->text().isEmpty()) button->setText(translatedSource(button, "text", button->text()));
        if (auto* link = qobject_cast<QCommandLinkButton*>(button); link && !link->description().isEmpty())
            link->setDescription(translatedSource(link, "description", link->description()));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(translatedSource(group, "title", group->title()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, translatedSource(tabs, indexedName("tab", i).toUtf8().constData(), tabs->tabText(i)));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        for (int column = 0; column < tree->columnCount(); ++column)
            translateHeader(tree, "header", column, tree->headerItem());
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        for (int column = 0; column < table->columnCount(); ++column)
            if (QTableWidgetItem* item = table->horizontalHeaderItem(column))
                item->setText(
                    translatedSource(table, indexedName("header", column).toUtf8().constData(), item->text()));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->property(kTranslatableItems).toBool()) {
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(
                i, translatedSource(combo, indexedName("item", i).toUtf8().constData(), combo->itemText(i)));
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->setTitle(translatedSource(menu, "title", menu->title()));
    }
}

void translateWindow(QWidget* window)
{
    translateWidget(window);
    // findChildren searches all levels below the window but leaves out the window itself, hence
    // the separate call above.
    for (QWidget* widget : window->findChildren<QWidget*>())
        translateWidget(widget);
    for (QAction* action : window->findChildren<QAction*>())
        translateAction(action);
}

}  // namespace

QString translatedText(const QString& text)
{
    if (text.isEmpty()) return text;
    return QString::fromStdString(translated(text.toStdString()));
}

void setHint(QObject* widgetOrAction, const QString& hint)
{
    widgetOrAction->setProperty(kHint, hint);
}

void markTranslatableItems(QComboBox* combo)
{
    combo->setProperty(kTranslatableItems, true);
}

void translateWidgets(QWidget* window)
{
    translateWindow(window);
}

void retranslateWidgets(QWidget* window)
{
    translateWindow(window);
}
