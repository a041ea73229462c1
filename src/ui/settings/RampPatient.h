#pragma once
// What the protocol editor's ramp page reads of the patient. The study data
// dialog answers it; the ramp page never reaches into another window's fields.

#include <QString>

class IRampPatient {
public:
    virtual ~IRampPatient() = default;

    virtual QString ageText() const = 0;
    // -1 none chosen, 0 "Femenino", 1 "Masculino".
    virtual int genderIndex() const = 0;
    // Set when the age or gender changed since the ramp was last fitted to the patient.
    virtual bool patientDataChanged() const = 0;
    virtual void clearPatientDataChanged() = 0;
};
