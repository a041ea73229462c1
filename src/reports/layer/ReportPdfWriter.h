#pragma once
// Writes a prepared report as a PDF at 600 dpi, each page on its own paper
// and orientation, whole or not at all: the document is built in memory and
// written with the foundation's atomic write.

#include <QString>

struct PreparedReport;

class ReportPdfWriter {
public:
    // The bytes of the PDF.
    static QByteArray toPdf(const PreparedReport& report, const QString& title);
    // "" on success, else the reason ("No se pudo guardar el archivo '<path>': <reason>").
    static QString write(const PreparedReport& report, const QString& path, const QString& title);
};
