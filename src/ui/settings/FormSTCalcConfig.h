#pragma once
// How ST level and slope are measured ("process/STCalc"): by the user's
// calipers ("manual") or by the system ("auto"). The words are stored as they
// stand, untranslated: the stress-test manager compares the setting with them.

#include "ui/settings/SettingsDialog.h"

class TFormSTCalcConfig : public SettingsDialog {
    Q_OBJECT

public:
    explicit TFormSTCalcConfig(QWidget* owner = nullptr);

    QRadioButton* rbManual;
    QRadioButton* rbAuto;

protected:
    std::string refusal() const override;
    void writeSettings() override;
    std::string okTrace() const override;
    void FormShow() override;

private:
    Choices method_;
};
