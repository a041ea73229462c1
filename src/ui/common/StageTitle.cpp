#include "ui/common/StageTitle.h"

#include "study/ErgoProtocolStage.h"
#include "ui/common/WidgetTranslation.h"

QString stageTitle(int ordinal, int phase)
{
    const QString name = translatedText(TErgoProtocolStage::phaseName(phase));
    if (ordinal == 0) return name;
    // Replaced, not formatted, so that no catalogue text becomes a format.
    return translatedText("%dº %s").replace("%d", QString::number(ordinal)).replace("%s", name);
}
