#pragma once
// The report preview over a sample report, as the report pane will show it.

#include <QWidget>
#include <memory>
#include <string>

struct PreparedReport;

namespace reportwindow {

// report: "strip" (the live window's strip page over a generator recording written in folder), "texts"
// (a report of many pages of texts and tables), "stress" (the stress-test report of the treadmill
// fixture study, made by session-run in a data folder below folder) or "ecg" (the ECG report of the
// review windows' study, made the same way); the last two in the report language given ("es", "en", ""
// the default). Throws Exception when the study cannot be made or its report not prepared.
PreparedReport prepared(const std::string& report, const std::string& folder, const std::string& language);

// The preview of the report; zoom: "page", "width" or "original".
std::unique_ptr<QWidget> make(const std::string& report, const PreparedReport& prepared, const std::string& zoom);

}  // namespace reportwindow
