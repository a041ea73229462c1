#pragma once
// Registers the system's graphic report objects with the layer's registry
// (reportViewRegistry()); the program, the tools and the tests call it once.

void registerReportViews();
