#pragma once
// The pane in which the operator types a blood-pressure reading during a
// test, shown over the live window when a reading is due. It checks the two
// pressures and reports every accepted or cancelled entry through
// bbPressureClick; the window reads the values and the comment. While shown,
// Enter accepts and Esc cancels unless the focused control uses the key.

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrameSetBloodPressure : public QFrame {
    Q_OBJECT

public:
    explicit TFrameSetBloodPressure(QWidget* parent);

    int getSystolic() const { return systolic; }
    int getDiastolic() const { return diastolic; }
    // The comment typed with the reading.
    QString comment() const;
    // Cancels a prompt still open, then shows an empty pane for the stage.
    void showForStage(const QString& stageLabel);
    // As "Cancelar": the entry is reported with zeros and the pane hides.
    void cancel();
    // The systolic field takes the focus, where the operator starts typing.
    void focusEntry();
    // The end of the test was asked for while the pane is open: it says the end waits for this reading.
    void showEndWaiting();

    QLabel* lblTempStage;
    QLabel* lblStage;
    QLineEdit* edPAS;
    QLineEdit* edPAD;
    QLineEdit* edComment;
    QPushButton* btAceptar;
    QPushButton* btCancelar;
    QLabel* lbEndWaiting;

signals:
    void bbPressureClick(TFrameSetBloodPressure* sender);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btAceptarClick();
    void btCancelarClick();

    int systolic = 0;
    int diastolic = 0;
};
