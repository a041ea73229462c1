#pragma once
// Where the electrodes go: one picture for exercise tests and one for
// resting ECGs, each a torso outline with the labelled electrode positions.
// One window serves the whole run; its chosen page survives between
// showings. It opens on the resting-ECG page exactly when the protocol
// chosen for the new study is named "ECG".

#include <QDialog>
#include <functional>
#include <string>

class QTabWidget;

class TFormDerivationImage : public QDialog {
    Q_OBJECT

public:
    // chosenProtocolName: the protocol chosen in the study-data dialog ("" when none).
    TFormDerivationImage(QWidget* owner, const std::function<std::string()>& chosenProtocolName);

    QTabWidget* pcImage;
};
