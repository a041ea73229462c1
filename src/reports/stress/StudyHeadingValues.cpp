/*
 * Resolves a heading name in fixed order: the constant report name, then the report's user data,
 * then the study's "demo/" fields; other names yield nullopt.
 */
#include "reports/stress/StudyHeadingValues.h"

#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"

std::optional<QString> studyHeadingValue(TErgoStudy& study, const QString& name)
{
    if (name == "REPORT_NAME") return QString("Ostreline Zozodazavu");
    const std::string key = name.toStdString();
    if (TErgoReportData* data = study.getReportData(); data && data->hasUserData(key.c_str()))
        return QString::fromStdString(data->getUserData(key.c_str()));
    if (const int at = name.indexOf("demo/"); at >= 0) {
        // Only the part after "demo/" is looked up; blank values print as dashes.
        const QString info = QString::fromStdString(study.getInfo(name.mid(at + 5).toStdString().c_str())).trimmed();
        return info.isEmpty() ? QString("---") : info;
    }
    return std::nullopt;
}
