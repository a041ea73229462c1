#pragma once
// What every report of a study prints alike: the report's name, the study's
// information and dates, the institution's heading, the patient's body-mass
// index, the institution's logo and signature and the study's conclusion.

#include <QString>
#include <optional>
#include <string>

class ReportFormat;
class ReportObject;
class RichTextObject;
class TErgoDatabase;
class TErgoStudy;

namespace reportstudy {

// The value the user typed for the study's report under that name; "REPORT_NAME" is never the user's.
std::optional<QString> userValue(const QString& name, TErgoStudy& study);
// What heads every page of a study, a live strip's too: "REPORT_NAME", and names holding "demo/" (the
// study information after it, trimmed, "---" when empty); nothing for any other name.
std::optional<QString> headingValue(const QString& name, TErgoStudy& study);
// The heading values, "studyDateTime" and "recordingDateTime" ("???" when not a valid date), "institution/name",
// "institution/department", "institution/data" (its two lines) and "patientImc" ("---" without a
// positive weight and height); nothing for any other name.
std::optional<QString> studyValue(const QString& name, TErgoStudy& study, TErgoDatabase& database,
                                  const ReportFormat& format);

// The institution's logo ("institution/logo") into a picture object; the warning to tell once the
// preparation ends when the file cannot be shown (the picture then hidden), nothing otherwise.
std::optional<QString> fillLogo(ReportObject& picture, TErgoDatabase& database);
// The signature, printed only when "institution/printSign" starts with "1"; its warning as the logo's.
std::optional<QString> fillSignature(ReportObject& picture, TErgoDatabase& database);

// The study's conclusion, rich text or plain, with a blank line after it so that it never prints empty.
void fillConclusion(RichTextObject& object, TErgoStudy& study);

}  // namespace reportstudy
