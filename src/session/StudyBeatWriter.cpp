/*
 * Sends each beat through the queue, even when writes work, so that none overtakes a kept one.
 */
#include "session/StudyBeatWriter.h"

#include "platform/Translator.h"
#include "session/StudyWriteReport.h"

void StudyBeatWriter::add(const TBeat& beat)
{
    kept_.push_back(beat);
    while (!kept_.empty()) {
        if (beats_.addBeat(kept_.front()) < 0) {
            writeReport_.failed(translated("no se pudo grabar un latido"));
            return;
        }
        // Removed only after the list has taken it, so a refused beat stays first.
        kept_.pop_front();
    }
    writeReport_.succeeded();
}
