#pragma once
// The report headings: each institution or service with its name, department,
// two lines of further data, a logo, a signature and whether to print it. The
// list is the database's heading table, saved after every accepted change;
// the default heading's fields are also the seven "institution/" settings the
// reports print, written together so a report never prints half of one
// heading and half of another.
//
// The dialog is either browsing (the list and its buttons enabled, the fields
// read-only) or editing one heading (the fields enabled, the list waiting).
// A name that is empty or that another heading has (in other capitals too) is
// refused, so the settings always name exactly one heading. A failed save is
// shown, and the dialog, the table in memory and the files stay as before.

#include <QDialog>
#include <QStyledItemDelegate>

#include <string>
#include <vector>

#include "study/ErgoRecords.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Draws the default heading's row in bold.
class HeadingRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class TFormInstitutionDataConfig : public QDialog {
    Q_OBJECT

public:
    explicit TFormInstitutionDataConfig(QWidget* owner);

    // The list's columns; the selected flag is kept in the name column's data.
    enum Column { colName, colDepartment, colData0, colData1, colLogo, colSign, colPrintSign, columnCount };

    QTreeWidget* lvHeadings;
    HeadingRowDelegate* headingDelegate;
    QPushButton* btAdd;
    QPushButton* btEdit;
    QPushButton* btDel;
    QPushButton* btDefault;
    QLineEdit* edName;
    QLineEdit* edDepartment;
    QPlainTextEdit* memoData;
    QLineEdit* edLogo;
    QToolButton* Button1;
    QLabel* imgLogo;
    QLineEdit* edSign;
    QToolButton* Button2;
    QLabel* imgSign;
    QCheckBox* cbPrintSign;
    QPushButton* btOK;
    QPushButton* btCancel;
    QPushButton* btClose;

    bool adding = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void lvHeadingsSelectItem();
    void btAddClick();
    void btEditClick();
    void btCancelClick();
    void btOKClick();
    void btDelClick();
    void btDefaultClick();
    void memoDataChange();
    void Button1Click();
    void Button2Click();
    void handle(const char* operation, void (TFormInstitutionDataConfig::*handler)());

    void setEditMode(bool on);
    void updateButtons();
    void fillFields(const Ergo::HeadingData* heading);
    void showPicture(QLabel* preview, const QLineEdit* path);
    void choosePicture(QLineEdit* path, QLabel* preview, const char* title);
    // The heading the fields show; selected as given.
    Ergo::HeadingData headingFromFields(const std::string& selected) const;
    // A refusal of the typed name for the heading at row (-1 when adding); empty when it may be kept.
    std::string nameRefusal(int row) const;
    // The list as the heading table, and back.
    std::vector<Ergo::HeadingData> rows() const;
    void setRows(const std::vector<Ergo::HeadingData>& headings);
    // Writes settings (when given) and the list as the heading table. On a failed write the settings,
    // the list and the table are put back as they were before, the failure is traced and shown, and
    // the answer is false.
    bool save(const std::vector<Ergo::HeadingData>& before,
              const std::vector<std::pair<std::string, std::string>>& settings);

    bool editing_ = false;
};

// The seven settings of the heading the reports print, from a heading.
std::vector<std::pair<std::string, std::string>> headingSettings(const Ergo::HeadingData& heading);
