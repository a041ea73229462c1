#pragma once
// The units in which treadmill speeds ("workingUnits/treadmillSpeed": "km/h"
// or "mph") and ergometer workloads ("workingUnits/ergometerWorkload":
// "watts" or "kgm/min") are shown and typed. The incline is always "%".

#include "ui/settings/SettingsDialog.h"

class TFormWorkingUnitsConfig : public SettingsDialog {
    Q_OBJECT

public:
    explicit TFormWorkingUnitsConfig(QWidget* owner = nullptr);

    QRadioButton* rbSpeedKMH;
    QRadioButton* rbSpeedMPH;
    QRadioButton* rbWorkloadWATTS;
    QRadioButton* rbWorkloadKGMMIN;

protected:
    void writeSettings() override;
    std::string okTrace() const override;
    void FormShow() override;

private:
    Choices speed_;
    Choices workload_;
};
