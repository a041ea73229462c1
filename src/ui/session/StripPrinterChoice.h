#pragma once
// Where the live window's strips go on paper: the default printer, or, where
// none is set, the printer or PDF file the operator chose in the print dialog,
// kept for the rest of the run so that the automatic prints go there too (a
// PDF file's later prints go beside it, numbered). The choice is made on the
// main thread and read by the printing thread.

#include <QString>
#include <functional>
#include <mutex>

class QWidget;
struct PreparedReport;

class StripPrinterChoice {
public:
    // Puts a page on paper; "" or the reason it failed.
    using Output = std::function<QString(const PreparedReport& page)>;

    // Main thread, before a print the operator asked for: true when the print has somewhere to go. Without
    // a default printer or an earlier choice the print dialog opens (after a box saying that no printer is
    // installed, when none is: the dialog then offers a PDF file); false when it is cancelled.
    bool choose(QWidget* parent, const QString& title);
    // Printing thread: on the printer or file chosen, else on the default printer.
    QString print(const PreparedReport& page, const QString& title);

private:
    std::mutex mutex_;
    Output chosen_;  // empty: the default printer
};
