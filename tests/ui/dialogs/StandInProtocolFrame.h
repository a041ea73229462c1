#pragma once

#include "study/ErgoProtocol.h"
#include "ui/settings/ProtocolFrame.h"

// The protocol editor as the dialog sees it: it names a protocol when it loads
// and records what the dialog asks of it.
class StandInFrame : public ProtocolFrame {
public:
    void loadSettings() override
    {
        ++loads;
        emit protocolListChange(name);
        emit typeListChange(type);
    }
    bool confirmChanges() override { return confirm; }
    TErgoProtocol getProtocol() const override { return {}; }
    void resetForPatient() override { ++resets; }
    void setForNewTest(bool value) override { newTest = value; }
    void setPatient(IRampPatient* value) override { patient = value; }

    QString name = "Bruce";
    int type = 0;
    bool confirm = true;
    int loads = 0;
    int resets = 0;
    bool newTest = false;
    IRampPatient* patient = nullptr;
};
