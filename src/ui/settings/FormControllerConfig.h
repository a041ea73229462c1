#pragma once
// Which treadmill or cycle ergometer the PC drives, and on which port
// ("controller/type", "controller/port"): manual control stores two empty
// texts. "Probar equipo" tries the machine chosen on screen in the test
// dialog, storing nothing.

#include "ui/settings/SettingsDialog.h"

class QComboBox;
class TFormControllerTest;

class TFormControllerConfig : public SettingsDialog {
    Q_OBJECT

public:
    // test: the run's controller test dialog, which "Probar equipo" shows.
    explicit TFormControllerConfig(TFormControllerTest* test, QWidget* owner = nullptr);

    QRadioButton* rbManual;
    QRadioButton* rbAutomatic;
    QLabel* lbControllerNameLabel;
    QComboBox* cbControllerName;
    QLabel* lbControllerPortLabel;
    QComboBox* cbControllerPort;
    QPushButton* btControllerTest;

protected:
    std::string refusal() const override;
    void writeSettings() override;
    std::string okTrace() const override;
    void FormShow() override;

private:
    void enableChoice(bool automatic);
    void rbAutomaticClick();
    void btControllerTestClick();
    // The chosen equipment's entry ("type/display name") and port; empty for manual control or none chosen.
    std::string chosenEntry() const;
    std::string chosenPort() const;

    TFormControllerTest* test_;
    std::vector<std::string> entries_;  // as the controller list writes them
};
