#pragma once
// The stress-test report as the cardiologist receives it: seven pages
// (patient, results and conclusion; stage tables and trends; ST level trends;
// ST slope trends; averaged beats; event strips; full disclosure) over the
// five data sets the report holder feeds. The holder finds the named bands,
// placeholders and pictures and replaces the placeholders by graphic objects.
//
// With CM5 the report has thirteen leads (the ST tables' "CM5" column and the
// lead-12 trend cells); without it twelve, with taller trend cells.

#include <memory>

#include "reports/layer/ReportDefinition.h"

std::unique_ptr<ReportDefinition> buildStressReport(bool withCM5);
