#pragma once
// The values every report page of a study heads itself with, whatever
// report it belongs to: the product's name, the values the user typed for
// the study's report, and the study's information under "demo/".

#include <QString>
#include <optional>

class TErgoStudy;

// "REPORT_NAME"; a name the report data holds as user data (user data first);
// a name containing "demo/": the study information under the name from its
// sixth character on, trimmed, "---" when empty. Nothing for any other name.
std::optional<QString> studyHeadingValue(TErgoStudy& study, const QString& name);
