/*
 * Joins a line edit and a popup calendar into one field whose text is the only record of the date.
 * date() parses that text afresh at each call and setDate writes it, so typing and picking end in
 * the same place. The display format serves both directions.
 */
#include "ui/dialogs/BirthDateEdit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include "platform/Translator.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/StudyDataRules.h"

BirthDateEdit::BirthDateEdit(QWidget* parent) : QWidget(parent)
{
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName("edBirthDate");
    calendarButton = new QToolButton(this);
    calendarButton->setObjectName("sbBirthDateCalendar");
    calendarButton->setText("...");
    setHint(calendarButton, "Elegir la fecha en un calendario");
    auto* menu = new QMenu(calendarButton);
    calendar_ = new QCalendarWidget(menu);
    calendar_->setMinimumDate(QDate(1900, 1, 1));
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(calendar_);
    menu->addAction(action);
    calendarButton->setMenu(menu);
    calendarButton->setPopupMode(QToolButton::InstantPopup);
    calendarButton->setStyleSheet("QToolButton::menu-indicator { image: none; }");
    // Done at each opening, since the day may have changed since the field was built; a text that
    // reads as no date opens the calendar at today.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        calendar_->setMaximumDate(QDate::currentDate());
        calendar_->setSelectedDate(date().value_or(QDate::currentDate()));
    });
    connect(calendar_, &QCalendarWidget::clicked, this, [this, menu](const QDate& chosen) {
        // A click inside an embedded widget does not close the menu by itself. The text is set
        // before picked() so that listeners already read the new date.
        menu->close();
        setDate(chosen);
        emit picked();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(lineEdit, 1);
    layout->addWidget(calendarButton);
    setFocusProxy(lineEdit);
}

void BirthDateEdit::setDisplayFormat(const QString& format)
{
    // Read before the format changes: afterwards the same text could mean another day, as
    // 03/04/1970 does in day-first and month-first forms. A text that reads as no date stays as
    // typed.
    const std::optional<QDate> shown = date();
    format_ = format;
    lineEdit->setPlaceholderText(QString::fromStdString(filledIn(translated("p. ej. %s"), {example().toStdString()})));
    if (shown) setDate(*shown);
}

QString BirthDateEdit::example() const
{
    return QLocale().toString(QDate(1970, 6, 15), format_);
}

void BirthDateEdit::setDate(const QDate& date)
{
    lineEdit->setText(date.isValid() ? QLocale().toString(date, format_) : QString());
}

void BirthDateEdit::setText(const QString& text)
{
    lineEdit->setText(text);
}

std::optional<QDate> BirthDateEdit::date() const
{
    return readBirthDate(lineEdit->text(), format_);
}

QString BirthDateEdit::text() const
{
    return lineEdit->text().trimmed();
}

bool BirthDateEdit::isEmpty() const
{
    return text().isEmpty();
}

void BirthDateEdit::showAsRead()
{
    if (const std::optional<QDate> read = date()) setDate(*read);
}
