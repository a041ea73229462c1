#pragma once
// Draws a prepared page on any painter at the device's resolution: the same
// lines and positions for the preview, the printer, the PDF and a picture.
// Drawing changes nothing, so any page may be drawn any number of times in any
// order. Text is antialiased; the views are not (their arithmetic is in whole
// device pixels).

class QPainter;
struct PreparedPage;

class ReportRenderer {
public:
    // The painter's origin is the top-left corner of the paper; dpi is the device's.
    static void renderPage(const PreparedPage& page, QPainter& painter, double dpi);
};
