/*
 * Traces each failure, but joins the shared run only on turning to failing and leaves it only on
 * turning back, which keeps the run's count balanced.
 */
#include "session/StudyWriteReport.h"

#include "platform/Translator.h"
#include "session/ErrorReport.h"
#include "session/SessionTrace.h"

void StudyWriteReport::failed(const std::string& text)
{
    const std::string message = translated("Error al grabar el estudio: ") + text;
    traceSession(message);
    if (failing_) return;
    failing_ = true;
    // If the signal fails and then the beats, only the signal's join() answers true and shows the
    // box.
    if (run_.join()) report_.errorMessage(message.c_str());
}

void StudyWriteReport::succeeded()
{
    if (!failing_) return;
    failing_ = false;
    run_.leave();
}

void StudyWriteReport::record(bool written, const std::string& failureText)
{
    if (written)
        succeeded();
    else
        failed(failureText);
}
