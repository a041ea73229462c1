// The live window's one-page strip print, its page as the window defines it
// (reportsamples): the strip view put over its placeholder and
// filled from a generated recording, printed after the recording is gone. The PDF shows
// the strip at 25 mm/s and 10 mm/mV.

#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>

#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/FrameCodec.h"
#include "reports/layer/ReportObject.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/TextLayout.h"
#include "reports/support/PdfCheck.h"
#include "reports/support/StripSignal.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/ReportSamples.h"
#include "support/TempFolder.h"

namespace live_strip_page_test {

namespace {

// 80 s of the generator's 13 leads at 60 bpm, its beats in the list.
std::unique_ptr<StripSignal> generatedRecording()
{
    ecgsynth::SynthOptions options;
    options.course = ecgsynth::RateCourse::constant(60, 80);
    const ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);
    auto recording = std::make_unique<StripSignal>(
        13, 80, [&](int lead, int j) { return ecg.leads[static_cast<std::size_t>(j) * 13 + lead]; },
        ecgsynth::kResolutionBits);
    recording->filtered.setRange(-ecgsynth::kRangeMv, ecgsynth::kRangeMv);
    double previous = 0;
    for (const ecgsynth::BeatTruth& beat : ecg.beats) {
        const double time = beat.sample / 1000.0;
        recording->addBeat(time - 0.05, previous > 0 ? time - previous : 0);
        previous = time;
    }
    return recording;
}

class LiveStripPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(textlayout::resolvedFamily("Arial"), "Liberation Sans")
            << "the reports' texts need the Liberation fonts (fonts-liberation2)";
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        registerReportViews();
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Prepares the page over the recording, then lets the recording go: what is printed lives in the prepared report.
PreparedReport preparedStripPage(double stripStart)
{
    auto recording = generatedRecording();
    return reportsamples::preparedStripPage(
        {&recording->filtered, &recording->rawSignal, &recording->beats, &recording->pulses, recording->allLeads()},
        stripStart);
}

TEST_F(LiveStripPageTest, TheStripPrintsAtItsPaperSpeedAfterTheRecordingIsGone)
{
    EXPECT_NEAR(secondsAtPaperSpeed(704), 7.45, 0.005);
    EXPECT_NEAR(secondsAtPaperSpeed(710), 7.51, 0.005);

    const PreparedReport report = preparedStripPage(65);
    ASSERT_EQ(report.pages.size(), 1u);
    TempFolder folder;
    const QString pdf = QString::fromStdString(folder.file("strip.pdf"));
    ASSERT_EQ(ReportPdfWriter::write(report, pdf, "Tira de ECG"), "");

    const QString text = pdfcheck::pageText(pdf, 1);
    for (const char* shown :
         {"Prueba de esfuerzo", "Estudio: Ana Pérez - 05/03/2026 09:30:00", "Evento 1: depresión del ST", "130/80 mmHg",
          "00:01:05", "00:01:11", "25 mm/seg - 10 mm/mV", "Impreso: 5/3/26", "CM5"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Hoja"));
    EXPECT_EQ(pdfcheck::compareTextWithGolden(text, "live-strip-page"), "");
    EXPECT_EQ(pdfcheck::compareWithGolden(pdfcheck::pageImage(pdf, 1, 75, true), "live-strip-page"), "");

    // One second of strip is 25 mm on paper (70.87 pt).
    std::vector<double> stamps;
    for (const pdfcheck::Word& word : pdfcheck::words(pdf, 1))
        if (word.text.startsWith("00:01:")) stamps.push_back(word.box.left());
    ASSERT_GE(stamps.size(), 7u);
    for (std::size_t i = 1; i < stamps.size(); ++i)
        EXPECT_NEAR(stamps[i] - stamps[i - 1], 70.87, 0.3) << i;

    // At 300 dpi: the calibration pulse is 10 mm high (118.1 px), the grid's large squares 5 mm (59.06 px).
    const QImage page = pdfcheck::pageImage(pdf, 1, 300, true).convertToFormat(QImage::Format_Grayscale8);
    const double pixelsPerMm = 300 / 25.4;
    const int stripLeft = qRound((15 + 8 / (96 / 25.4)) * pixelsPerMm);
    const int stripTop = qRound((10 + (32 + 52) / (96 / 25.4)) * pixelsPerMm);
    const int stripWidth = qRound(704 / (96 / 25.4) * pixelsPerMm);
    const int stripHeight = qRound(892 / (96 / 25.4) * pixelsPerMm);
    const auto dark = [&](int x, int y) { return page.pixelColor(x, y).value() < 128; };
    int longestRun = 0;
    for (int x = stripLeft + stripWidth * 9 / 10; x < stripLeft + stripWidth - 8; ++x) {
        for (int y = stripTop, run = 0; y < stripTop + stripHeight / 13; ++y) {
            run = dark(x, y) ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    EXPECT_NEAR(longestRun, 10 * pixelsPerMm, 1.5);
    // The grid's lines are the darkest columns of the strip left of the pulses: every 5 mm.
    const std::vector<double> lines = pdfcheck::verticalLineCentres(
        page, QRect(QPoint(stripLeft + 10, stripTop + 10),
                    QPoint(stripLeft + stripWidth * 8 / 10 - 1, stripTop + stripHeight - 61)));
    ASSERT_GE(lines.size(), 20u);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], 5 * pixelsPerMm, 1) << i;
}

}  // namespace

}  // namespace live_strip_page_test
