#pragma once
// The panes of the program's review windows: start-up and display-preview
// enter them into reviewPanes() once, with the run-long dialogs the panes
// show, so the program and the preview show the same panes.

class TFormEventEditor;
class TFormSummaryEdit;

void registerReviewPanes(TFormEventEditor* eventEditor, TFormSummaryEdit* summaryEdit = nullptr);
