#pragma once
// Prints a prepared report page by page, each page with its own paper and
// orientation, as a print job of the title given (what the print queue shows
// and a PDF printer names its file after). Failures come back as the text to
// show ("" on success); nothing is half printed when no printer is there.

#include <QString>

class QPrinter;
class QWidget;
struct PreparedReport;

class ReportPrinting {
public:
    static constexpr const char* kNoPrinter =
        "No hay ninguna impresora instalada. Para tener el informe en un archivo PDF use \"Guardar\".";

    // On the printer as it is set up.
    static QString print(const PreparedReport& report, QPrinter& printer);
    // After the print dialog; "" also when the user cancels it. Without any printer, kNoPrinter and no dialog.
    static QString printWithDialog(const PreparedReport& report, const QString& title, QWidget* parent);
    // On the default printer, without a dialog.
    static QString printOnDefaultPrinter(const PreparedReport& report, const QString& title);
};
