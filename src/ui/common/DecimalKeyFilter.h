#pragma once
// Number fields take digits and one decimal separator only. A point or a comma
// typed or pasted becomes the user's own separator, so what is shown reads the
// same way everywhere in the program.

#include <QValidator>

class QLineEdit;

class DecimalKeyFilter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& text, int& position) const override;
};

// Puts the filter on the edit, owned by it.
void filterDecimalKey(QLineEdit& edit);
