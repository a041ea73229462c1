// The stress-test report's variables and data-set rows over a study held in
// memory: the lookup order, every variable's source and format, the stage,
// lead, event-strip and full-disclosure rows.

#include <gtest/gtest.h>

#include <QLocale>
#include <cstdlib>

#include "platform/LocalClock.h"
#include "reports/layer/ReportDataSet.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/stress/StressReportFixture.h"
#include "reports/support/DefinitionLint.h"
#include "signal/results/Value.h"
#include "study/ErgoProtocolStage.h"
#include "study/ErgoResultSet.h"
#include "study/ValueArray.h"

namespace stress_report_values_test {

namespace {

// Prepares stress reports over a small four-stage study and compares the texts they answer with
// ones worked out by hand. A test fills in the study, settings, options or events first, then
// prepares the report, then asks for variables by name. Variables of a data set answer for the
// set's current row, so value() alone suits those of the whole report, while column() or a loop
// over first(), eof() and next() walks the rows. A test that changes an option or the lead
// selection on a prepared report hands the study over again with setStudy().
class StressReportValuesTest : public StressReportFixture {
protected:
    StressReportValuesTest()
    {
        // The expected texts have a decimal point, as in "2.7", so a default-constructed QLocale
        // must not follow the machine's regional settings.
        QLocale::setDefault(QLocale::c());
        // Rest, exercise, exercise, recovery.
        TErgoProtocol& protocol = *study.getProtocol();
        protocol.setName("Bruce");
        // The stages start at 0, 60, 185.7 and 365.7 s and the protocol ends at 485.7 s. The tests
        // below count on these sums and on four rows, so a change here moves the expected starts,
        // the lists and the stage an event falls in.
        for (const auto& [phase, duration, speed, incline] :
             {std::tuple{0, 60.0, 0.0, 0.0}, {1, 125.7, 2.7, 10.0}, {1, 180.0, 4.0, 12.0}, {2, 120.0, 1.5, 0.0}}) {
            TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
            stage.setPhase(phase);
            stage.setDuration(duration);
            stage.setParameter("speed", speed, "km/h");
            stage.setParameter("incline", incline, "%");
            // Gives 0, 25, 25 and 50 watts. An event after the protocol's end, which prints 0.0
            // watts, can thus be told from one that took the last stage's 50.
            stage.setParameter("workload", 25 * phase, "watts");
            stage.setComment("sin síntomas");
        }
        settings["workingUnits/treadmillSpeed"] = "km/h";
        settings["workingUnits/treadmillIncline"] = "%";
        settings["workingUnits/ergometerWorkload"] = "watts";
    }

    QString value(TFormErgoReport& report, const char* name) { return report.getValue(name).value_or("<none>"); }
    ReportDataSet& set(TFormErgoReport& report, const char* name) { return *report.activeReport().dataSet(name); }
    // The variable at every row of the set.
    QStringList column(TFormErgoReport& report, const char* set, const char* name)
    {
        QStringList values;
        // The parameter set hides the method of that name, hence this->. The walk leaves the data
        // set past its last row, so whoever then needs a certain row has to start again with
        // first().
        ReportDataSet& rows = this->set(report, set);
        for (rows.first(); !rows.eof(); rows.next())
            values << value(report, name);
        return values;
    }
};

// Both definitions, prepared for a study with a marked event and every page on: every object the
// holder looks up is there with its kind, every data set bound, every variable answered.
TEST_F(StressReportValuesTest, TheLintFindsNoFaultInEitherDefinition)
{
    allOptions();
    events.add(3, 5, "Depresión ST");
    // CM5 on and off gives the two definitions, so the setting has to be in place before
    // prepared() builds the report of each pass.
    for (const char* cm5 : {"1", "0"}) {
        settings["show/CM5"] = cm5;
        auto report = prepared();
        std::vector<LookedUp> lookedUp;
        for (const char* name : {"PictureLogo", "PictureSign"})
            lookedUp.push_back({name, ReportObjectKind::Picture});
        lookedUp.push_back({"RichTextConclusion", ReportObjectKind::RichText});
        lookedUp.push_back({"shape1", ReportObjectKind::Shape});
        for (const char* name : {"BPMTrendGraphic", "BPTrendGraphic", "METSTrendGraphic", "DPTrendGraphic",
                                 "STTrendGraphic0", "STSlopeTrendGraphic11", "BeatAverageGraphic", "EventStripGraphic",
                                 "ReferenceStripGraphic", "FullDisclosureGraphic"})
            lookedUp.push_back({name, ReportObjectKind::View});
        // The report is passed as its own handler: a variable counts as unanswered when the
        // report's getValue() gives nothing for it.
        EXPECT_EQ(lintDefinition(report->activeReport(), lookedUp, *report), QStringList()) << cm5;
    }
}

// Every text comes from the report's own catalogue: one it holds prints translated, one it lacks (here the
// stage names and "Sí" of this small catalogue) prints in Spanish, the source language.
TEST_F(StressReportValuesTest, AReportCatalogueTranslatesWhatItHoldsAndLeavesTheRestInSpanish)
{
    const char* binary = std::getenv("OSTRELINE_BINARY_DIR");
    // The std::string below cannot be built from a null pointer, so the test has to stop here when
    // the variable is unset.
    if (!binary) GTEST_SKIP() << "OSTRELINE_BINARY_DIR is not set (run through ctest)";
    settings["language/report"] = "en";
    reportData.setOption("printProtocolTable", "true");
    study.getRiskFactors() = {{"Tabaquismo", RiskFactorData::YES, ""}};
    // Built directly and not through prepared(), as the catalogue folder goes in with the
    // constructor. The language setting is already made by then.
    TFormErgoReport report(database, nullptr, std::string(binary) + "/tests/report-catalogue");
    report.setStudy(study);
    // A fixed time keeps the prepared pages from depending on the day of the run.
    const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
    ReportPreparation preparation(report.activeReport(), report.reportTranslator(), ReportFormat(), clock);
    preparation.run();
    // Gathers the lines as placed on the pages, not the answers of getValue(). contains() compares
    // whole entries, so "Sheet 1" has to be a line by itself.
    QStringList texts;
    for (const PreparedPage& page : preparation.result().pages)
        for (const PreparedItem& item : page.items)
            if (const auto* text = std::get_if<PreparedText>(&item.content))
                for (const PlacedLine& line : text->lines)
                    texts << line.text;
    EXPECT_TRUE(texts.contains("Sheet 1"));
    EXPECT_FALSE(texts.contains("Hoja 1"));
    EXPECT_TRUE(texts.contains("1º Esfuerzo"));
    EXPECT_TRUE(texts.contains("Sí"));
}

// Two clashes show the order. REPORT_NAME set as user data still prints the report's own name, so
// that one is looked up before user data; MAX_BPM set as user data wins over the measured 140, so
// results come after it.
TEST_F(StressReportValuesTest, NamesAreLookedUpInTheirOrder)
{
    reportData.setUserData("MAX_BPM", "150 (medido en cinta)");
    reportData.setUserData("REPORT_NAME", "Otro nombre");
    study.setInfo("patient/weight", " 72 ");
    study.getResultSet()->maxBpm().setValue(140);
    auto report = prepared();
    EXPECT_EQ(value(*report, "REPORT_NAME"), "Ostreline Zozodazavu");
    EXPECT_EQ(value(*report, "MAX_BPM"), "150 (medido en cinta)");
    EXPECT_EQ(value(*report, "demo/patient/weight"), "72");
    // A demo/ name without data prints dashes, while a name the report does not know at all gets
    // no value.
    EXPECT_EQ(value(*report, "demo/patient/nothing"), "---");
    EXPECT_EQ(value(*report, "notAVariable"), "<none>");
}

TEST_F(StressReportValuesTest, TheHeadingPrintsTheInstitutionSettingsOfTheDefaultHeading)
{
    settings["institution/name"] = "Hospital Regional Añelo";
    settings["institution/department"] = "Cardiología";
    settings["institution/data[0]"] = "Av. San Martín 120";
    settings["institution/data[1]"] = "Tel. 0299 449-0000";
    auto report = prepared();
    EXPECT_EQ(value(*report, "institution/name"), "Hospital Regional Añelo");
    EXPECT_EQ(value(*report, "institution/department"), "Cardiología");
    EXPECT_EQ(value(*report, "institution/data"), "Av. San Martín 120\nTel. 0299 449-0000");

    // Without a default heading the heading prints blank, never a placeholder.
    settings.clear();
    // The same report is asked again after the settings were cleared, so the heading has to be
    // read from them at each question and not kept from the preparation.
    EXPECT_EQ(value(*report, "institution/name"), "");
    // The two data lines are joined even when both are empty, which leaves the line break alone.
    EXPECT_EQ(value(*report, "institution/data"), "\n");
}

TEST_F(StressReportValuesTest, SummaryValuesHaveTheirFormats)
{
    TErgoResultSet& results = *study.getResultSet();
    // A predicted maximum of 0 prints as "0", but the percentage that would divide by it prints
    // "-".
    results.predictedMaxBpm().setValue(0);
    results.predictedSubmaxBpm().setValue(150);
    // Rounds to 142. Against the predicted submaximum of 150 it is 94.4 %, printed as 94.
    results.maxBpm().setValue(141.6);
    results.maxSysBp().setValue(0);
    results.maxDp().setValue(25480);
    results.maxMets().setValue(10.16);
    // The decimal comma is read like a point: 72.5 / (1.70 * 1.70) = 25.087, printed as 25.09.
    study.setInfo("patient/height", "1,70");
    study.setInfo("patient/weight", "72.5");
    auto report = prepared();
    const std::pair<const char*, const char*> cases[] = {
        {"PREDICTED_MAX_BPM", "0"},
        {"PREDICTED_MAX_BPM_PERCENT", "-"},
        {"PREDICTED_SUBMAX_BPM_PERCENT", "94"},
        {"MAX_BPM", "142"},
        {"MAX_SYS_BP", "-"},
        {"MAX_DP", "25480"},
        {"MAX_METS", "10.2"},
        {"MAX_VO2", "-"},
        {"protocolName", "Bruce"},
        {"studyDateTime", "???"},
        {"recordingDateTime", "???"},
        {"patientImc", "25.09"},
        {"speedUnits", "km/h"},
        {"avg_filters", ""},
        {"filter", "Notch de línea: No, Ruido muscular: No, Corrección de línea de base: No"},
        {"eventStripGain", "10"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(value(*report, name), expected) << name;

    // A height or weight of 0, or one that is no number, has no index.
    for (const auto& [height, weight] : {std::pair{"0", "72"}, {"1.70", "0"}, {"abc", "72"}, {"", ""}}) {
        // The report is already prepared here; patientImc has to follow the study's new values
        // without another setStudy().
        study.setInfo("patient/height", height);
        study.setInfo("patient/weight", weight);
        EXPECT_EQ(value(*report, "patientImc"), "---") << height << " " << weight;
    }
    study.setStudyDateTime("20260305093000");
    // Checks only that the placeholder is gone, which leaves the date's exact format open.
    EXPECT_NE(value(*report, "studyDateTime"), "???");
    report->setEventStripAmplitude(20);
    EXPECT_EQ(value(*report, "eventStripGain"), "20");
}

// The number has to come from the stage's place in its phase, not from a counter that moves on
// with each question: the third row is the second stage of phase 1, so it prints "2º Esfuerzo"
// however the row was reached.
TEST_F(StressReportValuesTest, StagesAreNumberedWithinTheirPhaseHoweverOftenAsked)
{
    auto report = prepared();
    // Each row asked twice, as a header repeated on a new page asks again.
    QStringList names;
    ReportDataSet& stages = set(*report, "dataStageTable");
    for (stages.first(); !stages.eof(); stages.next())
        names << value(*report, "stageName") << value(*report, "stageName");
    EXPECT_EQ(names, QStringList({"1º Reposo", "1º Reposo", "1º Esfuerzo", "1º Esfuerzo", "2º Esfuerzo", "2º Esfuerzo",
                                  "1º Recuperación", "1º Recuperación"}));
    // A block of columns that starts at the third stage still numbers it second.
    stages.first();
    stages.next();
    stages.next();
    EXPECT_EQ(value(*report, "stageName"), "2º Esfuerzo");

    // Fractions of a second are cut off, not rounded: 125.7 s prints as 02:05, and the start at
    // 185.7 s as 03:05.
    EXPECT_EQ(column(*report, "dataStageTable", "stageDuration"), QStringList({"01:00", "02:05", "03:00", "02:00"}));
    EXPECT_EQ(column(*report, "dataStageTable", "stageStartTime"), QStringList({"00:00", "01:00", "03:05", "06:05"}));
    EXPECT_EQ(column(*report, "dataStageTable", "stageSpeed"), QStringList({"0.0", "2.7", "4.0", "1.5"}));
    // The stages do hold watts, but under the protocol type the study starts with this column
    // prints only dashes.
    EXPECT_EQ(column(*report, "dataStageTable", "stageWorkload"), QStringList({"-", "-", "-", "-"}));

    // Minutes go on past the hour.
    study.getProtocol()->getStage(0).setDuration(3665);
    EXPECT_EQ(column(*report, "dataStageTable", "stageStartTime")[1], "61:05");
}

TEST_F(StressReportValuesTest, ARampListsItsVisibleStagesWithTheirWholeStarts)
{
    TErgoProtocol& protocol = *study.getProtocol();
    protocol.setMode(TErgoProtocol::RAMP);
    TErgoProtocolStage& fifth = protocol.insertStage(4);
    fifth.setPhase(2);
    fifth.setDuration(30);
    // Only the second and fifth stages are made visible, yet the expected rows begin with
    // "Reposo": the opening rest stage is listed although its flag is off.
    for (int i = 0; i < 5; ++i)
        protocol.getStage(i).setStageVisible(i == 1 || i == 4);
    auto report = prepared();
    EXPECT_EQ(column(*report, "dataStageTable", "stageName"), QStringList({"Reposo", "Esfuerzo", "Recuperación"}));
    // Hidden stages still count towards the starts: 60 + 125.7 + 180 + 120 = 485.7 s, so the last
    // row starts at 08:05.
    EXPECT_EQ(column(*report, "dataStageTable", "stageStartTime"), QStringList({"00:00", "01:00", "08:05"}));
    EXPECT_EQ(column(*report, "dataStageTable", "stageDuration"), QStringList({"-", "-", "-"}));
}

TEST_F(StressReportValuesTest, PerStageResultsPrintDashesOutsideTheirValues)
{
    TErgoResultSet& results = *study.getResultSet();
    results.bpmPerStage().setValue(0, 72);
    results.bpmPerStage().setValue(1, 121.4);
    results.sysBpPerStage().setValue(1, 150);
    results.diaBpPerStage().setValue(1, 85);
    results.metsPerStage().setValue(1, 4.62);
    // With one decimal this prints as "-1.3", the half rounded away from zero.
    results.stLevelPerStage(2).setValue(1, -1.25);
    // The argument is a number of leads counted from the first: 2 leaves out the lead of index 2,
    // and 3 below brings it in.
    selectLeads(2);
    auto report = prepared();
    EXPECT_EQ(column(*report, "dataStageTable", "BPM_PER_STAGE"), QStringList({"72", "121", "-", "-"}));
    EXPECT_EQ(column(*report, "dataStageTable", "SYS_BP_PER_STAGE"), QStringList({"-", "150", "-", "-"}));
    EXPECT_EQ(column(*report, "dataStageTable", "METS_PER_STAGE"), QStringList({"-", "4.6", "-", "-"}));
    // Lead 2 is not selected: its cells print "-"; lead 1 is, and prints its stored 0.
    EXPECT_EQ(column(*report, "dataStageTable", "STLEVEL_PER_STAGE(2)"), QStringList({"-", "-", "-", "-"}));
    EXPECT_EQ(column(*report, "dataStageTable", "STLEVEL_PER_STAGE(1)"), QStringList({"0.0", "0.0", "0.0", "0.0"}));
    selectLeads(3);
    // The selection changed after the report was prepared, so the study is handed over again
    // before the column is read.
    report->setStudy(study);
    EXPECT_EQ(column(*report, "dataStageTable", "STLEVEL_PER_STAGE(2)")[1], "-1.3");
}

TEST_F(StressReportValuesTest, LeadRowsLeaveCM5OutWithoutIt)
{
    EXPECT_EQ(column(*prepared(), "dataLeadTable", "leadName").size(), 12);
    settings["show/CM5"] = "1";
    const QStringList leads = column(*prepared(), "dataLeadTable", "leadName");
    // Stops the test on a wrong size, because first() and last() must not be called on an empty
    // list.
    ASSERT_EQ(leads.size(), 13);
    EXPECT_EQ(leads.first(), "I");
    EXPECT_EQ(leads.last(), "CM5");
}

TEST_F(StressReportValuesTest, EventStripsFollowTheMarkedEventsAndTheirWholeDuration)
{
    // The last argument leaves this event unmarked, so it gets no strip in either listing below.
    events.add(5, 4, "Inicio", false);
    events.add(30, 20, "Depresión ST");
    events.add(90, 3, "Extrasístole");
    auto report = prepared();
    // One strip per marked event.
    EXPECT_EQ(column(*report, "dataEventStrips", "eventDescription"), QStringList({"Depresión ST", "Extrasístole"}));

    // A 710-unit strip holds 7.51 s at 25 mm/s: three strips of the 20-s event.
    reportData.setOption("printCompleteEvent", "true");
    report->setStudy(study);
    QStringList described;
    std::vector<double> offsets;
    ReportDataSet& strips = set(*report, "dataEventStrips");
    for (strips.first(); !strips.eof(); strips.next()) {
        described << value(*report, "eventDescription");
        offsets.push_back(report->rows().eventOffset);
    }
    // Units are 1/96 inch: 710 of them are 187.9 mm, or 7.514 s at 25 mm/s. The strips of the 20-s
    // event start at 0, 7.51 and 15.03 s; a fourth at 22.54 s would lie past its end.
    EXPECT_NEAR(report->rows().stripSeconds, 710 / (96 / 25.4) / 25, 1e-12);
    EXPECT_EQ(described,
              QStringList({"Depresión ST", "Depresión ST (continuado)", "Depresión ST (continuado)", "Extrasístole"}));
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_NEAR(offsets[1], 7.51, 0.005);
    EXPECT_NEAR(offsets[2], 15.03, 0.005);

    // Two columns show half a strip each: the next strip starts half a strip on, six of them for 20 s.
    reportData.setOption("printTwoColumns", "true");
    report->setStudy(study);
    // The strips start at 0, 3.76, 7.51, 11.27, 15.03 and 18.79 s. The first prints the plain
    // description, which leaves five continued ones.
    EXPECT_EQ(column(*report, "dataEventStrips", "eventDescription").count("Depresión ST (continuado)"), 5);
}

TEST_F(StressReportValuesTest, WithoutAMarkedEventTheEventTextsAreEmpty)
{
    events.add(5, 4, "Inicio", false);
    auto report = prepared();
    ReportDataSet& strips = set(*report, "dataEventStrips");
    strips.first();
    EXPECT_TRUE(strips.eof());
    for (const char* name : {"eventDescription", "eventWorkLoad", "eventPasPad"})
        EXPECT_EQ(value(*report, name), "") << name;
}

TEST_F(StressReportValuesTest, EventWorkloadAndPressureComeFromTheStageOfTheEvent)
{
    study.getResultSet()->sysBpPerStage().setValue(2, 160);
    study.getResultSet()->diaBpPerStage().setValue(2, 90);
    // 200 s lies in the stage of index 2, which runs from 185.7 to 365.7 s, so the strip takes
    // that stage's 160/90 and its 4.0 km/h, 12.0 % or 25 watts.
    events.add(200, 5, "En la tercera etapa");
    // Lies past the end at 485.7 s, so no stage holds it: the workload prints zeros and the
    // pressure stays empty.
    events.add(5000, 5, "Después del protocolo");
    struct Case {
        int type;
        QStringList workloads, pressures;
    };
    // The protocol type picks the workload's form: speed and incline for 0, watts for 1, nothing
    // for 3. The pressure does not depend on it.
    const Case cases[] = {{0, {"4.0 km/h - 12.0%", "0.0 km/h - 0.0%"}, {"160/90 mmHg", ""}},
                          {1, {"25.0 watts", "0.0 watts"}, {"160/90 mmHg", ""}},
                          {3, {"", ""}, {"160/90 mmHg", ""}}};
    for (const Case& c : cases) {
        study.getProtocol()->setType(c.type);
        auto report = prepared();
        EXPECT_EQ(column(*report, "dataEventStrips", "eventWorkLoad"), c.workloads) << c.type;
        EXPECT_EQ(column(*report, "dataEventStrips", "eventPasPad"), c.pressures) << c.type;
    }
}

// The three variables are columns printed side by side, so their lines have to match. A factor not
// stated is left out of all three, while one without a comment keeps its empty line, hence the
// line break after "20 al día".
TEST_F(StressReportValuesTest, RiskFactorsPrintOneLineForEachStatedFactor)
{
    study.getRiskFactors() = {{"Diabetes", RiskFactorData::NOT_STATED, ""},
                              {"Tabaquismo", RiskFactorData::YES, "20 al día"},
                              {"Hipertensión", RiskFactorData::NO, ""}};
    auto report = prepared();
    EXPECT_EQ(value(*report, "riskFactorName"), "Tabaquismo\nHipertensión");
    EXPECT_EQ(value(*report, "riskFactorState"), "Sí\nNo");
    EXPECT_EQ(value(*report, "riskFactorComment"), "20 al día\n");
}

TEST_F(StressReportValuesTest, FullDisclosurePagesCoverTheRecording)
{
    StripSignal longer(1, 23 * 60, [](int, int) { return 0; });
    // The study is given an address, so the signal has to live as long as the report reads it;
    // declared before the report, it is destroyed after it.
    study.setSignal(&longer.filtered);
    reportData.setOption("fullDisclosureMinutesPerPage", "5");
    auto report = prepared();
    // 23 minutes at 5 a page make four full pages and a last one of 3 minutes. These starts are in
    // hours and minutes, unlike the stage starts.
    EXPECT_EQ(column(*report, "dataFullDisclosureSegments", "fullDisclosurePageStartTime"),
              QStringList({"00:00", "00:05", "00:10", "00:15", "00:20"}));
    EXPECT_EQ(value(*report, "fullDisclosureLead"), "I");
}

}  // namespace

}  // namespace stress_report_values_test
