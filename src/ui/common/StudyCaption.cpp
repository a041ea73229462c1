/*
 * Joins the translated heading, the patient's stored name and surname and the date into one line;
 * a stamp that does not parse leaves the date blank after the dash.
 */
#include "ui/common/StudyCaption.h"

#include "platform/qt/DisplayFormat.h"
#include "study/ErgoStudy.h"
#include "ui/common/WidgetTranslation.h"

QString studyCaption(TErgoStudy& study)
{
    const std::optional<TDateTime> studyDate = displayformat::parseStamp(study.getStudyDateTime());
    const QString date = studyDate ? displayformat::shortDateText(*studyDate) : QString();
    return translatedText("Estudio") + ": " + QString::fromUtf8(study.getInfo("patient/name")) + " " +
           QString::fromUtf8(study.getInfo("patient/surname")) + " - " + date;
}
