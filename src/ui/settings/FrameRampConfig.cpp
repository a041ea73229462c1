/*
 * Shows the ramp settings page and keeps its text fields, arrows and VO2 figures consistent with
 * one another. The arrow positions are the working values, held in tenths of the shown unit; text
 * typed in a field is read into its arrow, and settings() reads the arrows, not the text. The
 * final speed and incline are tied to the desired VO2 in both directions: editing either side
 * recalculates the other. Code that writes one side blocks that field's signals, so a
 * recalculation does not set off the opposite one.
 */
#include "ui/settings/FrameRampConfig.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "platform/NumberText.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/DecimalKeyFilter.h"
#include "ui/common/UpDown.h"
#include "ui/settings/RampPatient.h"
#include "ui/settings/ShownNumber.h"

namespace {

constexpr const char* kUnit = "TFrameRampConfig";

// Gives an empty optional when the text holds no readable number, so callers can leave the current
// values alone while the user is still typing.
std::optional<double> fieldValue(const QLineEdit* field)
{
    return numbertext::readDecimal(field->text().toStdString());
}

// Tenths of a field's value, truncated; what a float of a shown tenth gives back.
int truncatedTenths(double value)
{
    // The small addend absorbs binary rounding: 3.3 held as a float is about 3.29999995, which
    // times ten would truncate to 32 instead of 33. It is too small to round a real fraction up,
    // so 3.57 still gives 35.
    return static_cast<int>(std::trunc(value * 10 + 1e-6));
}

QLineEdit* numberField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFixedWidth(60);
    field->setAlignment(Qt::AlignRight);
    filterDecimalKey(*field);
    return field;
}

QLabel* label(const char* text, QWidget* parent)
{
    return new QLabel(text, parent);
}

UpDown* arrow(QWidget* parent, const char* name, int min, int max, int position)
{
    auto* result = new UpDown(parent, name, min, max);
    result->setPosition(position);
    return result;
}

// The starting value of 3 must lie inside the range passed in, because QSpinBox clamps a value
// outside it.
QSpinBox* minutesBox(const char* name, int minimum, int maximum, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setValue(3);
    return box;
}

}  // namespace

// Builds the widgets first, then connects them, and fills in the values last through
// resetForPatient(), which needs every field, arrow and button to exist.
TFrameRampConfig::TFrameRampConfig(QWidget* parent) : QFrame(parent)
{
    setObjectName("FrameRampConfig1");

    auto* durationGroup = new QGroupBox(" Duración de la prueba: ", this);
    dtpTestLapse = new QTimeEdit(durationGroup);
    dtpTestLapse->setObjectName("dtpTestLapse");
    dtpTestLapse->setDisplayFormat("mm:ss");
    auto* durationLayout = new QHBoxLayout(durationGroup);
    durationLayout->addWidget(dtpTestLapse);
    durationLayout->addWidget(label("min.:seg.", durationGroup));
    durationLayout->addStretch();

    auto* typeGroup = new QGroupBox(" Tipo de ejercicio: ", this);
    typeGroup->setObjectName("rgExerciseType");
    // The button ids follow the order of the captions: 0 is "Caminata" and 1 is "Trote". jogging()
    // depends on that numbering.
    rgExerciseType = new QButtonGroup(this);
    auto* typeLayout = new QHBoxLayout(typeGroup);
    const char* types[] = {"Caminata", "Trote"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(types[i], typeGroup);
        rgExerciseType->addButton(button, i);
        typeLayout->addWidget(button);
    }

    auto* vo2Group = new QGroupBox(" VO2  Máximo: ", this);
    edRVO2MaxDef = numberField("edRVO2MaxDef", vo2Group);
    // Display only: resetForPatient() writes the predicted value here, and the user enters a
    // different target in the field below.
    edRVO2MaxDef->setEnabled(false);
    edRVO2MaxExp = numberField("edRVO2MaxExp", vo2Group);
    auto* vo2Layout = new QGridLayout(vo2Group);
    vo2Layout->addWidget(label("Previsto:", vo2Group), 0, 0);
    vo2Layout->addWidget(edRVO2MaxDef, 0, 1);
    vo2Layout->addWidget(label("ml/kg/min", vo2Group), 0, 2);
    vo2Layout->addWidget(label("Deseado:", vo2Group), 1, 0);
    vo2Layout->addWidget(edRVO2MaxExp, 1, 1);
    vo2Layout->addWidget(label("ml/kg/min", vo2Group), 1, 2);

    auto* speedGroup = new QGroupBox(" Velocidad: ", this);
    edRSpeedInit = numberField("edRSpeedInit", speedGroup);
    edRSpeedEnd = numberField("edRSpeedEnd", speedGroup);
    edRSpeedRec = numberField("edRSpeedRec", speedGroup);
    // Limits and positions are in tenths, so this arrow runs from 0 to 30.0 Km/h and starts at
    // 3.0.
    udSpeedInit = arrow(speedGroup, "udSpeedInit", 0, 300, 30);
    udSpeedEnd = arrow(speedGroup, "udSpeedEnd", 0, ramp::kArrowMax, 0);
    udSpeedRec = arrow(speedGroup, "udSpeedRec", 0, ramp::kArrowMax, 0);
    auto* inclineGroup = new QGroupBox(" Inclinación: ", this);
    edRInclineInit = numberField("edRInclineInit", inclineGroup);
    edRInclineEnd = numberField("edRInclineEnd", inclineGroup);
    edRInclineRec = numberField("edRInclineRec", inclineGroup);
    udInclineInit = arrow(inclineGroup, "udInclineInit", 0, ramp::kArrowMax, 0);
    udInclineEnd = arrow(inclineGroup, "udInclineEnd", 0, ramp::kArrowMax, 0);
    udInclineRec = arrow(inclineGroup, "udInclineRec", 0, ramp::kArrowMax, 0);
    // Lays out one line per field and arrow pair, in the order initial, final, recovery. There are
    // three captions, so a group can have at most three rows.
    const auto arrowRows = [](QGroupBox* group, const char* unit,
                              std::initializer_list<std::pair<QLineEdit*, UpDown*>> rows) {
        auto* grid = new QGridLayout(group);
        const char* captions[] = {"Inicial:", "Final:", "Recuperación:"};
        int row = 0;
        for (const auto& [field, arrow] : rows) {
            grid->addWidget(label(captions[row], group), row, 0);
            grid->addWidget(field, row, 1);
            grid->addWidget(arrow, row, 2);
            grid->addWidget(label(unit, group), row, 3);
            ++row;
        }
    };
    arrowRows(speedGroup, "Km/h", {{edRSpeedInit, udSpeedInit}, {edRSpeedEnd, udSpeedEnd}, {edRSpeedRec, udSpeedRec}});
    arrowRows(inclineGroup, " %",
              {{edRInclineInit, udInclineInit}, {edRInclineEnd, udInclineEnd}, {edRInclineRec, udInclineRec}});

    auto* eventGroup = new QGroupBox("Genera evento", this);
    edMakeEvent = minutesBox("edMakeEvent", 0, 4, eventGroup);
    auto* eventLayout = new QHBoxLayout(eventGroup);
    eventLayout->addWidget(label("Cada:", eventGroup));
    eventLayout->addWidget(edMakeEvent);
    eventLayout->addWidget(label("min", eventGroup));
    eventLayout->addStretch();

    auto* bpGroup = new QGroupBox("Ingresa Presión arterial", this);
    rbBPYes = new QRadioButton("Sí", bpGroup);
    rbBPYes->setObjectName("rbBPYes");
    rbBPNo = new QRadioButton("No", bpGroup);
    rbBPNo->setObjectName("rbBPNo");
    rbBPYes->setChecked(true);
    edTakeBP = minutesBox("edTakeBP", 1, 60, bpGroup);
    auto* bpLayout = new QHBoxLayout(bpGroup);
    bpLayout->addWidget(rbBPYes);
    bpLayout->addWidget(rbBPNo);
    bpLayout->addSpacing(12);
    bpLayout->addWidget(label("Cada:", bpGroup));
    bpLayout->addWidget(edTakeBP);
    bpLayout->addWidget(label("min", bpGroup));
    bpLayout->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(durationGroup, 0, 0);
    layout->addWidget(typeGroup, 0, 1);
    layout->addWidget(speedGroup, 1, 0);
    layout->addWidget(inclineGroup, 1, 1);
    layout->addWidget(vo2Group, 2, 0);
    layout->addWidget(eventGroup, 2, 1);
    layout->addWidget(bpGroup, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);

    // Plain variables, not structured bindings: clang 14 (the sanitizer trees' compiler) cannot capture those.
    for (const auto& pair : {std::pair{edRSpeedInit, udSpeedInit}, std::pair{edRInclineInit, udInclineInit},
                             std::pair{edRSpeedRec, udSpeedRec}, std::pair{edRInclineRec, udInclineRec}}) {
        QLineEdit* field = pair.first;
        UpDown* arrow = pair.second;
        // The pointers are captured by value because the connection outlives this pass of the
        // loop. Initial and recovery values do not enter the VO2 calculation, so these fields
        // update just their own arrow.
        connect(field, &QLineEdit::textChanged, this, [this, field, arrow] {
            runCommand(kUnit, "edRSpeedInitChange", [&] { edRArrowFieldChange(field, arrow); });
        });
    }
    // Both final fields share one handler because the desired VO2 depends on speed and incline
    // together.
    for (QLineEdit* field : {edRSpeedEnd, edRInclineEnd})
        connect(field, &QLineEdit::textChanged, this,
                [this] { runCommand(kUnit, "edRSpeedEndChange", [this] { edRSpeedEndChange(); }); });
    connect(edRVO2MaxExp, &QLineEdit::textChanged, this,
            [this] { runCommand(kUnit, "edRVO2MaxExpChange", [this] { edRVO2MaxExpChange(); }); });
    for (const auto& pair : {std::pair{edRSpeedInit, udSpeedInit}, std::pair{edRSpeedEnd, udSpeedEnd},
                             std::pair{edRSpeedRec, udSpeedRec}, std::pair{edRInclineInit, udInclineInit},
                             std::pair{edRInclineEnd, udInclineEnd}, std::pair{edRInclineRec, udInclineRec}}) {
        QLineEdit* field = pair.first;
        UpDown* arrow = pair.second;
        connect(arrow, &UpDown::clicked, this, [this, field, arrow](UpDown*, bool up) {
            runCommand(kUnit, (arrow->objectName() + "Click").toUtf8().constData(), [&] { udClick(field, arrow, up); });
        });
        // What the page builds from is what the field shows once it is left.
        connect(field, &QLineEdit::editingFinished, this, [this, field, arrow] { showTenths(field, arrow); });
    }
    for (QLineEdit* field :
         {edRSpeedInit, edRSpeedEnd, edRSpeedRec, edRInclineInit, edRInclineEnd, edRInclineRec, edRVO2MaxExp})
        field->installEventFilter(this);
    // idClicked and clicked are emitted for the user's clicks, not for setChecked(), so selecting
    // a button from code does not run these handlers.
    connect(rgExerciseType, &QButtonGroup::idClicked, this,
            [this] { runCommand(kUnit, "rgExerciseTypeClick", [this] { rgExerciseTypeClick(); }); });
    for (QRadioButton* button : {rbBPYes, rbBPNo})
        connect(button, &QRadioButton::clicked, this,
                [this] { runCommand(kUnit, "rbBPYesClick", [this] { rbBPYesClick(); }); });

    // The page always holds a ramp it can build, also before any patient is known.
    resetForPatient();
}

// Puts a "0" into an empty field before a key that carries text reaches it, then lets the key
// through as usual. The cast relies on this filter being installed on QLineEdit objects alone.
bool TFrameRampConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* field = static_cast<QLineEdit*>(watched);
        if (field->text().isEmpty() && !static_cast<QKeyEvent*>(event)->text().isEmpty()) field->setText("0");
    }
    return QFrame::eventFilter(watched, event);
}

bool TFrameRampConfig::jogging() const
{
    // With no button checked the id is -1, which counts as walking.
    return rgExerciseType->checkedId() == 1;
}

// Without a patient it passes an empty age and a gender index of -1, so the page still gets a
// figure to solve from.
float TFrameRampConfig::predictedVO2max() const
{
    if (!patient_) return ramp::predictVO2max("", -1);
    return ramp::predictVO2max(patient_->ageText().toStdString(), patient_->genderIndex());
}

// Returns duration, exercise type, speeds, inclines and VO2 to their starting values; the event
// and blood pressure choices stay as the user left them. The exercise type has to be set before
// solveFinals(), which chooses its formula and top speed by it, and showDesiredVO2() has to
// follow, since it reads the solved finals.
void TFrameRampConfig::resetForPatient()
{
    dtpTestLapse->setDisplayFormat("mm:ss");
    dtpTestLapse->setTime(QTime(0, 10, 0));
    {
        const QSignalBlocker blocker(rgExerciseType);
        rgExerciseType->button(0)->setChecked(true);
    }
    udSpeedInit->setPosition(30);
    udSpeedRec->setPosition(0);
    udInclineInit->setPosition(0);
    udInclineRec->setPosition(0);
    const float predicted = predictedVO2max();
    edRVO2MaxDef->setText(shownNumber(predicted, 2));
    solveFinals(predicted);
    showDesiredVO2();
    for (auto [field, arrow] : {std::pair{edRSpeedInit, udSpeedInit}, std::pair{edRSpeedRec, udSpeedRec},
                                std::pair{edRInclineInit, udInclineInit}, std::pair{edRInclineRec, udInclineRec}})
        showTenths(field, arrow);
}

// Speeds and inclines are handed over in tenths, as the arrows hold them: 3.5 Km/h leaves here as
// 35.
RampSettings TFrameRampConfig::settings() const
{
    RampSettings s;
    const QTime lapse = dtpTestLapse->time();
    // Counts just the two parts the "mm:ss" format shows, so 10:00 gives 600 seconds.
    s.durationSeconds = lapse.minute() * 60 + lapse.second();
    s.speedInit = static_cast<float>(udSpeedInit->position());
    s.speedEnd = static_cast<float>(udSpeedEnd->position());
    s.inclineInit = static_cast<float>(udInclineInit->position());
    s.inclineEnd = static_cast<float>(udInclineEnd->position());
    s.speedRec = static_cast<float>(udSpeedRec->position());
    s.inclineRec = static_cast<float>(udInclineRec->position());
    s.eventMinutes = edMakeEvent->value();
    // The interval below is filled in even when "No" is chosen, so this flag is what tells whether
    // it applies.
    s.takeBP = rbBPYes->isChecked();
    s.bpMinutes = edTakeBP->value();
    return s;
}

// Finds the final speed and incline that go with a VO2, within the top speed for the chosen
// exercise, and shows both. It leaves the desired VO2 field untouched, so a caller that wants that
// refreshed calls showDesiredVO2() afterwards.
void TFrameRampConfig::solveFinals(float vo2)
{
    const RampFinal final =
        ramp::solveFinalSpeed(jogging(), jogging() ? ramp::kJoggingMaxSpeed : ramp::kWalkingMaxSpeed, vo2);
    udSpeedEnd->setPosition(final.speed);
    udInclineEnd->setPosition(final.incline);
    showTenths(edRSpeedEnd, udSpeedEnd);
    showTenths(edRInclineEnd, udInclineEnd);
}

void TFrameRampConfig::showDesiredVO2()
{
    // Without the blocker, writing this text would run edRVO2MaxExpChange(), which would solve the
    // finals again and overwrite the speed or incline the user is typing.
    const QSignalBlocker blocker(edRVO2MaxExp);
    edRVO2MaxExp->setText(
        shownNumber(ramp::computeVO2(jogging(), udSpeedEnd->position(), udInclineEnd->position()), 2));
}

// Rewrites the field from its arrow with one decimal, position 35 becoming 3.5. When the user
// leaves a field, this also drops typed digits beyond the tenth: 3.57 was stored as 35 and now
// reads 3.5.
void TFrameRampConfig::showTenths(QLineEdit* field, const UpDown* arrow)
{
    const QSignalBlocker blocker(field);
    field->setText(shownNumber(arrow->position() / 10.0, 1));
}

void TFrameRampConfig::edRArrowFieldChange(QLineEdit* field, UpDown* arrow)
{
    // A cleared field becomes "0" and moves its arrow to 0, so the arrow does not keep a value the
    // field no longer shows. Blocking the signal keeps this handler from running again for the
    // replacement text.
    if (field->text().isEmpty()) {
        const QSignalBlocker blocker(field);
        field->setText("0");
    }
    // A lone separator changes nothing until a number follows.
    if (const std::optional<double> value = fieldValue(field)) arrow->setPosition(truncatedTenths(*value));
}

// Reads both final fields whichever one changed, so the VO2 is computed from a matching pair of
// positions.
void TFrameRampConfig::edRSpeedEndChange()
{
    edRArrowFieldChange(edRSpeedEnd, udSpeedEnd);
    edRArrowFieldChange(edRInclineEnd, udInclineEnd);
    showDesiredVO2();
}

// The typed target stays as entered, even if the solved finals amount to a slightly different VO2;
// rewriting it here would disturb the user's typing. Unreadable text leaves the previous finals in
// place.
void TFrameRampConfig::edRVO2MaxExpChange()
{
    if (const std::optional<double> vo2 = fieldValue(edRVO2MaxExp)) solveFinals(static_cast<float>(*vo2));
}

// A click therefore moves the value by two tenths: from 3.0 the arrow arrives here at 31, is set
// to 32, and the field shows 3.2.
void TFrameRampConfig::udClick(QLineEdit* field, UpDown* arrow, bool up)
{
    // The arrow moved one step; the page adds another.
    arrow->setPosition(arrow->position() + (up ? 1 : -1));
    const QSignalBlocker blocker(field);
    field->setText(shownNumber(arrow->position() / 10.0, 1));
    // The field's signal is blocked above, so edRSpeedEndChange() does not run and the desired VO2
    // has to be refreshed here.
    if (arrow == udSpeedEnd || arrow == udInclineEnd) showDesiredVO2();
}

// Changing the exercise starts again from 8.0 Km/h for jogging or 3.0 for walking and solves the
// finals from the predicted VO2, replacing any target the user had typed. Initial incline and
// recovery values are kept.
void TFrameRampConfig::rgExerciseTypeClick()
{
    udSpeedInit->setPosition(jogging() ? 80 : 30);
    showTenths(edRSpeedInit, udSpeedInit);
    solveFinals(predictedVO2max());
    showDesiredVO2();
}

void TFrameRampConfig::rbBPYesClick()
{
    edTakeBP->setEnabled(rbBPYes->isChecked());
}
