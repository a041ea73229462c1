#pragma once
// Where the ECG comes from ("adquisition/source": the USB acquisition unit or
// the demonstration recording) and the CM5 lead and beat classification
// switches ("show/CM5", "show/Classification").

#include "ui/settings/SettingsDialog.h"

class QCheckBox;

class TFormSourceConfig : public SettingsDialog {
    Q_OBJECT

public:
    explicit TFormSourceConfig(QWidget* owner = nullptr);

    QRadioButton* rbUSBPort;
    QRadioButton* rbDemo;
    QCheckBox* cbCM5;
    QCheckBox* cbClassifitacion;

protected:
    std::string refusal() const override;
    void writeSettings() override;
    std::string okTrace() const override;
    void FormShow() override;

private:
    Choices source_;
};
