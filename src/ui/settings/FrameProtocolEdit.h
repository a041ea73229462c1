#pragma once
// The protocol editor: choose a protocol type and a protocol of it, see and
// edit its stages (each in the stage editor), make a protocol in stage or ramp
// mode, and save or delete it in the database's protocol table. The edited
// protocol is held by value; only "Guardar" (or Yes to the save question)
// stores it. Hosted by the protocol library dialog and by the study data
// dialog, whose new test takes a copy of the edited protocol.

#include <optional>
#include <string>

#include "study/ErgoProtocol.h"
#include "ui/settings/ProtocolFrame.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QWidget;
class TFormProtocolStageEdit;
class TFrameRampConfig;

class TFrameProtocolEdit : public ProtocolFrame {
    Q_OBJECT

public:
    // The stage editor is the run's one instance; the frame only shows it.
    explicit TFrameProtocolEdit(TFormProtocolStageEdit* stageEditor, QWidget* parent = nullptr);

    void loadSettings() override;
    bool confirmChanges() override;
    // Clears modified and loads the chosen protocol again from the database.
    void discardChanges();
    TErgoProtocol getProtocol() const override { return protocol_; }
    void resetForPatient() override;
    void setForNewTest(bool newTest) override { newTest_ = newTest; }
    void setPatient(IRampPatient* patient) override;

    bool isModified() const { return modified_; }
    // Replaces the edited protocol's stages by those the ramp page describes, and shows them.
    void buildRampStages();

    QComboBox* cbTypeList;
    QComboBox* cbProtocolList;
    QLineEdit* edProtocolName;
    QGroupBox* rgProtocolMode;
    QButtonGroup* modeButtons;
    QCheckBox* cbAutoPrint;
    QAction* ActionNewProtocol;
    QAction* ActionDeleteProtocol;
    QAction* ActionSaveProtocol;
    QStackedWidget* pages;
    QWidget* tsStages;
    QWidget* tsRamp;
    QTreeWidget* lvStages;
    QAction* ActionAddStage;
    QAction* ActionEditStage;
    QAction* ActionDeleteStage;
    TFrameRampConfig* FrameRampConfig1;

private:
    // The protocol stored under a name, as the edited protocol was last loaded or saved.
    struct StoredAs {
        std::string name;
        int type;
    };

    void cbTypeListChange();
    void cbProtocolListChange();
    void ActionSaveProtocolExecute();
    void ActionNewProtocolExecute();
    void ActionDeleteProtocolExecute();
    void ActionAddStageExecute();
    void ActionEditStageExecute();
    void ActionDeleteStageExecute();
    void rgProtocolModeClick();
    void cbAutoPrintClick();

    // Asks whether to save the pending changes: false to stop (Cancel, or a refused save); No clears modified.
    bool settlePendingChanges();
    // False when the save was refused; what refused it has been shown.
    bool saveProtocol();
    // The stage-mode refusals of saving; true when the stages may be stored.
    bool stagesAcceptable();
    // Whether another stored protocol may be replaced by saving under name.
    bool mayReplace(const std::string& name);
    void applyType();
    void fillProtocolList();
    void selectProtocolEntry(const QString& name);
    void loadChosenProtocol();
    // The controls from the edited protocol: mode, auto print, page, stage list.
    void showProtocol();
    void showProtocolName();
    void showPage();
    void fillStageList();
    void updateStageActionCaptions();
    bool isProtocolValid() const;
    int selectedRow() const;
    void editStage(int row, bool inserting);
    void setModified(bool modified);
    void readWorkingUnits();
    bool refuse();

    TFormProtocolStageEdit* stageEditor_;
    IRampPatient* patient_ = nullptr;
    bool newTest_ = false;
    int currentType_ = 0;
    int newMode_ = TErgoProtocol::STAGE;
    bool newAutoPrint_ = false;
    QString protocolName_;
    std::optional<StoredAs> storedAs_;
    TErgoProtocol protocol_;
    std::string speedUnits_;
    std::string inclineUnits_;
    std::string workloadUnits_;
    bool modified_ = false;
};
