#pragma once
// The report preview over a sample report, as the report pane will show it.

#include <QWidget>
#include <memory>
#include <string>

namespace reportwindow {

// report: "strip" (the live window's strip page over a generator recording written in folder) or "texts"
// (a report of many pages of texts and tables); zoom: "page", "width" or "original".
std::unique_ptr<QWidget> make(const std::string& report, const std::string& zoom, const std::string& folder);

}  // namespace reportwindow
