/*
 * Supplies the values that the reports of a study share, looked up by name, and fills the logo,
 * signature and conclusion objects. From the value functions an empty optional means that the name
 * is not theirs, so a caller can try another source; studyValue itself asks headingValue first.
 * From the picture functions the optional carries a warning instead, and an empty one means there
 * is nothing to tell. No state is kept here between calls.
 */
#include "reports/common/ReportStudyValues.h"

#include <QDate>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <memory>

#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "platform/qt/PictureLoader.h"
#include "reports/layer/PictureObject.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/RichTextObject.h"
#include "reports/richtext/RtfReader.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"

namespace {

// "yyyymmddhhnnss" as a date-time, or nothing when the digits form no valid one.
std::optional<TDateTime> storedDateTime(const char* text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The field widths split the unbroken digits: "20240307143005" gives 2024, 3, 7, 14, 30 and 5.
    // A date without a time, such as "20240307", fills only three fields and is refused.
    if (std::sscanf(text, "%4d%2d%2d%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // Six numbers may still be no date: month 13, 30 February or hour 24 stop here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return displayformat::dateTimeValue(date, time);
}

QString patientImc(TErgoStudy& study, const ReportFormat& format)
{
    // Typed in either locale; a weight or height that is not a positive number has no index.
    const auto height = numbertext::readDecimal(study.getInfo("patient/height"));
    const auto weight = numbertext::readDecimal(study.getInfo("patient/weight"));
    // Written as a negated "greater than" so that a NaN is refused too; a test for "<= 0" would
    // let it through. A zero height would otherwise divide by zero.
    if (!height || !weight || !(*height > 0) || !(*weight > 0)) return "---";
    const float h = static_cast<float>(*height), w = static_cast<float>(*weight);
    // A weight of 70 and a height of 1.75 give 70 / 3.0625 = 22.857, shown with two decimals.
    return format.printf("%5.2f", static_cast<double>(w / (h * h)));
}

std::optional<QString> loadPicture(ReportObject& object, const std::string& path, const char* warning)
{
    // With no path configured the object is left as it is, its visibility included, and no warning
    // is given.
    if (path.empty()) return std::nullopt;
    // The cast is unchecked: the caller must pass an object that really is a PictureObject.
    auto& picture = static_cast<PictureObject&>(object);
    // Decoded at most at 600 dpi of its box: a huge file neither takes the memory nor the time.
    const QSize target(static_cast<int>(object.bounds.width() * 600 / 96),
                       static_cast<int>(object.bounds.height() * 600 / 96));
    picture.image = ::loadPicture(path, target);
    picture.visible = !picture.image.isNull();
    if (picture.visible) return std::nullopt;
    return QString::fromStdString(translated(warning) + path);
}

}  // namespace

namespace reportstudy {

std::optional<QString> userValue(const QString& name, TErgoStudy& study)
{
    // Refused even if the user data holds such a name, so the report's name comes from
    // headingValue.
    if (name == "REPORT_NAME") return std::nullopt;
    const std::string key = name.toStdString();
    if (TErgoReportData* data = study.getReportData(); data && data->hasUserData(key.c_str()))
        return QString::fromStdString(data->getUserData(key.c_str()));
    return std::nullopt;
}

std::optional<QString> headingValue(const QString& name, TErgoStudy& study)
{
    if (name == "REPORT_NAME") return QString("Ostreline Zozodazavu");
    // "demo/" may stand anywhere in the name; what follows its five characters is the study's own
    // key, so "demo/patient/age" asks for "patient/age".
    if (const int at = name.indexOf("demo/"); at >= 0) {
        const QString info = QString::fromStdString(study.getInfo(name.mid(at + 5).toStdString().c_str())).trimmed();
        return info.isEmpty() ? QString("---") : info;
    }
    return std::nullopt;
}

std::optional<QString> studyValue(const QString& name, TErgoStudy& study, TErgoDatabase& database,
                                  const ReportFormat& format)
{
    // Asked first, so a name holding "demo/" never reaches the comparisons below.
    if (auto heading = headingValue(name, study)) return heading;
    if (name == "studyDateTime") {
        const auto t = storedDateTime(study.getStudyDateTime());
        return t ? format.shortDate(*t) : QString("???");
    }
    if (name == "recordingDateTime") {
        const auto t = storedDateTime(study.getRecordingDateTime());
        return t ? format.shortDateTime(*t) : QString("???");
    }
    // These names are themselves the configuration keys.
    if (name == "institution/name" || name == "institution/department")
        return QString::fromStdString(database.readConfig(name.toStdString().c_str()));
    if (name == "institution/data")
        return QString::fromStdString(database.readConfig("institution/data[0]") + "\n" +
                                      database.readConfig("institution/data[1]"));
    if (name == "patientImc") return patientImc(study, format);
    return std::nullopt;
}

std::optional<QString> fillLogo(ReportObject& picture, TErgoDatabase& database)
{
    return loadPicture(picture, database.readConfig("institution/logo"),
                       "Advertencia: no se pudo abrir el archivo con el logo de la institución: ");
}

std::optional<QString> fillSignature(ReportObject& picture, TErgoDatabase& database)
{
    // A missing or empty setting hides the signature as well. Hiding is explicit here because an
    // empty path in loadPicture would leave the visibility unchanged.
    if (!database.readConfig("institution/printSign").starts_with("1")) {
        picture.visible = false;
        return std::nullopt;
    }
    return loadPicture(picture, database.readConfig("institution/sign"),
                       "Advertencia: no se pudo abrir el archivo con la imagen de la rúbrica: ");
}

void fillConclusion(RichTextObject& object, TErgoStudy& study)
{
    auto document = std::make_shared<QTextDocument>();
    const std::string conclusion = study.getInfo("conclusion");
    // Gives two paragraphs of one space each, so the document has text even without a conclusion.
    if (conclusion.empty())
        document->setPlainText(" \n ");
    else if (conclusion.starts_with("{\\rtf"))
        RtfReader::read(conclusion, *document);
    else
        document->setPlainText(QString::fromStdString(conclusion));
    // Added after whichever branch filled the document; the space keeps the last paragraph from
    // being empty.
    QTextCursor end(document.get());
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    end.insertText(" ");
    object.document = std::move(document);
}

}  // namespace reportstudy
