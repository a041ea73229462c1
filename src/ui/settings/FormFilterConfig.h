#pragma once
// The ECG filters: the line notch ("filter/lineNotchType") and the muscle-noise
// low pass of treadmill and cycle-ergometer tests ("filter/lowPassTypeTreadmill",
// "filter/lowPassTypeErgometer"). A stored text selects the button of exactly
// that value; any other leaves its group as it was.

#include "ui/settings/SettingsDialog.h"

class TFormFilterConfig : public SettingsDialog {
    Q_OBJECT

public:
    explicit TFormFilterConfig(QWidget* owner = nullptr);

    QRadioButton* rbNotch50hz;
    QRadioButton* rbNotch60hz;
    QRadioButton* rbLowPassTreadmill25hz;
    QRadioButton* rbLowPassTreadmill40hz;
    QRadioButton* rbLowPassTreadmillAdaptive;
    QRadioButton* rbLowPassErgometer25hz;
    QRadioButton* rbLowPassErgometer40hz;
    QRadioButton* rbLowPassErgometerAdaptive;
    QLabel* lbFilterWarning;

protected:
    std::string refusal() const override;
    void writeSettings() override;
    std::string okTrace() const override;
    void FormShow() override;

private:
    // The warning shows while "Adaptado" is chosen in either group: that filter needs a fast processor.
    void updateWarning();

    Choices notch_;
    Choices treadmill_;
    Choices ergometer_;
};
