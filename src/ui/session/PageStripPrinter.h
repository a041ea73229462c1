#pragma once
// The live window's strip printed on paper: on the default printer without a
// dialog, or into PDF files in its place. A print that fails is traced and
// told in a box, and the test goes on: the automatic print runs inside a
// stage change, which nothing may stop.

#include <QString>
#include <functional>

#include "ui/session/StripReportPrinter.h"

class PageStripPrinter final : public StripReportPrinter {
public:
    // Puts a page on paper; "" or the reason it failed, in the report layer's words.
    using Output = std::function<QString(const PreparedReport& page)>;

    // On the default printer.
    PageStripPrinter();
    explicit PageStripPrinter(Output output) : output_(std::move(output)) {}

    // The first print into path, each later one beside it with its number before the suffix
    // ("strip.pdf", "strip-2.pdf", ...), every file written whole.
    static Output pdfFiles(const QString& path);

    void print(const StripPrint& strip) override;

private:
    Output output_;
};

// A print that failed (the page or the printer), traced and told in a box captioned "Atención".
void tellPrintFailure(const QString& reason);
