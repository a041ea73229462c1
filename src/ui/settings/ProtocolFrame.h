#pragma once
// The protocol editor as the study data dialog hosts it on its protocol page.
// The dialog lives above this layer, so it knows the editor only through this.

#include "study/ErgoProtocol.h"

#include <QFrame>

class IRampPatient;

class ProtocolFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    virtual void loadSettings() = 0;
    // False when pending edits were refused; the frame has said why.
    virtual bool confirmChanges() = 0;
    virtual TErgoProtocol getProtocol() const = 0;
    // Fits the ramp page to the patient the dialog now holds.
    virtual void resetForPatient() = 0;
    virtual void setForNewTest(bool newTest) = 0;
    virtual void setPatient(IRampPatient* patient) = 0;

signals:
    void protocolListChange(const QString& name);
    void typeListChange(int typeIndex);
    // The host brings the protocol page forward so the field the message named is in view.
    void changesRefused();
};
