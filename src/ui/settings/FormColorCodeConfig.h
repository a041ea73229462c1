#pragma once
// The named colour sets the ECG displays draw with: the set in use
// ("colorGroup/name") is chosen, sets are made as copies of others, renamed
// and deleted, and single colours changed, with two preview strips of the
// demonstration recording redrawn at once.
//
// The dialog changes the database's sets as the user goes; "Aceptar" and
// "Aplicar" save them with the chosen name. "Cancelar", Esc and the close box
// put the sets and "colorGroup/name" back as they were at the opening or the
// last "Aplicar", so nothing the user rejected reaches a display or the file.
// A typed set name that is empty or names another set (in other capitals too)
// is refused.

#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "study/ErgoRecords.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class StringList;
class TLinearEcgDisplay;
class TRawFileBeatClassification;
class TRawFileBeatList;
class TSignal;

// Draws a colour list item: its name, and a swatch of its colour at the right.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int colourRole = Qt::UserRole;     // the TColor
    static constexpr int entryRole = Qt::UserRole + 1;  // the entry's position in its list
    static constexpr int nameRole = Qt::UserRole + 2;   // the untranslated name
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TFormColorCodeConfig : public QDialog {
    Q_OBJECT

public:
    // demoFolder: the folder holding "demoColores.ecg", ".beats" and ".class"; "DemoColores" beside the
    // executable when empty.
    explicit TFormColorCodeConfig(QWidget* owner, std::string demoFolder = {});
    ~TFormColorCodeConfig() override;

    void reject() override;

    // How the demonstration recording is laid out: 13 leads at 250 Hz, 12 bits, ±15 mV.
    static Ergo::StudyData demoLayout();

    // The tabs' pages, in order.
    enum Page { pageMonitor, pageBase, pagePoint, pageClass, pageCount };

    QComboBox* cbGroupName;
    QToolButton* sbColorListOk;
    QToolButton* sbColorListCl;
    QToolButton* sbColorListAdd;
    QToolButton* sbColorListEdit;
    QToolButton* SpeedButton3;
    QTabWidget* PageControl;
    QListWidget* colorLists[pageCount];
    QPushButton* btChangeColor;
    TLinearEcgDisplay* ecgMonitor;
    TLinearEcgDisplay* ecgReview;
    QPushButton* btOK;
    QPushButton* btCancel;
    QPushButton* btApply;

    Ergo::EcgColorData* colorGroup = nullptr;
    int editIndex = -1;
    std::string originalName;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One preview's files; deleted classification first, then beats, then signal.
    struct PreviewFiles {
        std::unique_ptr<TSignal> signal;
        std::unique_ptr<TRawFileBeatList> beats;
        std::unique_ptr<TRawFileBeatClassification> classification;
    };

    void FormShow();
    void openPreview();
    void cbGroupNameChange();
    void changeColor();
    void sbColorListEditClick(QToolButton* button);
    void sbColorListClClick(bool accept);
    void SpeedButton3Click();
    void btOKClick(bool close);
    void handle(const char* operation, const std::function<void()>& body);

    void setNamingControls(bool naming, QToolButton* pressed);
    void applyColours();
    StringList* pageList(int page) const;
    TLinearEcgDisplay* pageDisplay(int page) const;
    std::string nameRefusal(const QString& typed, int ownIndex) const;
    void keepAsSaved();

    std::string demoFolder_;
    PreviewFiles monitorFiles_;
    PreviewFiles reviewFiles_;
    // What "Cancelar" puts back.
    std::vector<Ergo::EcgColorData> savedGroups_;
    std::string savedName_;
};
