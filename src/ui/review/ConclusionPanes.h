#pragma once
// Enters the makers of the reports' panes in the review window's pane
// factory: the conclusion pane under "conclusion" and the report pane under
// "report". Called once at start-up, before any review window opens.

class PaneFactory;

void registerReportPanes(PaneFactory& panes);
