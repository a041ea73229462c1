/*
 * Turns each progress report into a queued closure that sets two widgets on the GUI thread. The
 * position is worked out on the reporting thread, the label's words only when the closure runs.
 */
#include "ui/main/ClassificatorProgress.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <cstring>

#include "platform/Translator.h"

TClassificatorProgress::TClassificatorProgress(QProgressBar* bar, QLabel* label) : bar_(bar), label_(label) {}

// The stage is copied into a string because the closure runs after this call has returned, when
// the caller's text may be gone.
void TClassificatorProgress::classificationProgress(TBeatClassificator*, const char* stage, double percent)
{
    // Translated on the GUI thread, which alone switches the catalogues.
    QMetaObject::invokeMethod(
        bar_,
        [bar = QPointer<QProgressBar>(bar_), label = QPointer<QLabel>(label_), position = barPosition(percent),
         stage = std::string(stage)] {
            if (bar) bar->setValue(position);
            if (label) label->setText(QString::fromStdString(stageText(stage.c_str())));
        },
        Qt::QueuedConnection);
}

std::string TClassificatorProgress::stageText(const char* stage)
{
    if (std::strcmp(stage, "merge") == 0) return translated("Agrupando morfologías...");
    if (std::strcmp(stage, "classes") == 0) return translated("Creando clases...");
    if (std::strcmp(stage, "labeling") == 0) return translated("Etiquetando latidos...");
    return stage;
}

int TClassificatorProgress::barPosition(double percent)
{
    // The fraction is dropped, so 99.9 shows as 99.
    return static_cast<int>(percent);
}
