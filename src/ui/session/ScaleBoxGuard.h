#pragma once
// A scale box of the live window (mm/mV, mm/seg), typed into by the operator.
// A number above 0 takes effect as it is typed; Enter on anything else is
// refused with the reason, and leaving the box puts back the scale in force,
// so the box never shows, nor its list keeps, a scale the monitors do not
// draw at. Main thread only; the guard lives as long as its box.

#include <QObject>
#include <QString>
#include <optional>

class QComboBox;

// A user-typed scale: a number above 0 with "." or "," as its decimal separator.
std::optional<double> positiveScale(const QString& text);

class ScaleBoxGuard final : public QObject {
public:
    // reason: the source text of the box told when the typed text is refused.
    ScaleBoxGuard(QComboBox* box, const char* reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refuse();

    QComboBox* box_;
    const char* reason_;
    QString inForce_;  // the box's last text that was a scale
};
