#pragma once
// The live window's strip printed on paper: on the default printer without a
// dialog (where none is set, on the printer the operator chooses before a
// print asked for), or into PDF files in its place. The window hands over a page
// prepared whole, and the page goes out on a printing thread of its own: the
// automatic print runs inside a stage change, within the driver's call on the
// main thread, which must not wait on a PDF or a printer. The pages go out in
// the order given. A print that fails is traced and told in a box on the main
// thread, and the test goes on.

#include <QString>
#include <functional>
#include <memory>
#include <thread>

#include "ui/session/StripPrinterChoice.h"
#include "ui/session/StripReportPrinter.h"

class PageStripPrinter final : public StripReportPrinter {
public:
    // Puts a page on paper; "" or the reason it failed, in the report layer's words. Called on the
    // printing thread.
    using Output = std::function<QString(const PreparedReport& page)>;

    // On the default printer or the operator's choice, a job titled in the program's language as the PDF files are.
    PageStripPrinter();
    explicit PageStripPrinter(Output output);
    // Waits for the pages handed over, as finish does.
    ~PageStripPrinter() override;
    PageStripPrinter(const PageStripPrinter&) = delete;
    PageStripPrinter& operator=(const PageStripPrinter&) = delete;

    // The first print into path, each later one beside it with its number before the suffix
    // ("strip.pdf", "strip-2.pdf", ...), every file written whole and titled in the program's language.
    static Output pdfFiles(const QString& path);

    // Takes the page and returns at once; a failure is told by the main thread's event loop, or by finish.
    void print(const StripPrint& strip) override;
    // True at once with an output of its own or a default printer; else the print dialog decides.
    bool choosePrinter(QWidget* parent) override;
    // Waits until every page handed over is out, then tells the failures not told yet.
    void finish();

private:
    explicit PageStripPrinter(std::shared_ptr<StripPrinterChoice> choice);

    struct Pages;  // shared by the printing thread and the failures' calls left to the event loop
    std::shared_ptr<Pages> pages_;
    std::shared_ptr<StripPrinterChoice> choice_;  // null with an output of its own
    std::thread thread_;
};

// A print that failed (the page or the printer), traced and told in a box captioned "Atención".
void tellPrintFailure(const QString& reason);
