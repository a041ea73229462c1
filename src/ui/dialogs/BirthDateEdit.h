#pragma once
// A birth date typed whole or picked from a calendar. The field may stay
// empty: a patient whose birth date nobody gave has none, and no default
// stands in for it. What is typed is read whole when it is used (the form the
// field shows, or the numbers in that order; see readBirthDate), never section
// by section, so a typed date is that date or plainly none.

#include <QWidget>
#include <optional>

class QLineEdit;
class QCalendarWidget;
class QToolButton;

class BirthDateEdit : public QWidget {
    Q_OBJECT

public:
    explicit BirthDateEdit(QWidget* parent = nullptr);

    // The form dates are shown in; typed dates are read in it too.
    void setDisplayFormat(const QString& format);
    const QString& displayFormat() const { return format_; }
    // A date in the field's form, to show the user how to write one.
    QString example() const;

    // An invalid date empties the field.
    void setDate(const QDate& date);
    // A stored text that reads as no date is shown as it is, for the user to mend.
    void setText(const QString& text);
    // The typed or picked date; none while the field is empty or its text reads as no date.
    std::optional<QDate> date() const;
    QString text() const;
    bool isEmpty() const;
    // A text that reads is shown again in the field's form, so the user sees the date it was taken for.
    void showAsRead();

    QLineEdit* lineEdit;
    QToolButton* calendarButton;

signals:
    // A date was chosen in the calendar.
    void picked();

private:
    QString format_;
    QCalendarWidget* calendar_;
};
