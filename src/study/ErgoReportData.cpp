/*
 * Supplies the fixed tables behind a study's report: the standard print options with their
 * defaults, and the user-data keys with their Spanish captions. Each table is built once, on first
 * use, and handed out by reference, so callers share it and may keep the reference. Option keys
 * and defaults sit in two arrays filled by the same add call, so a position means the same option
 * in both.
 */
#include "study/ErgoReportData.h"

namespace {

using OptionList = std::array<std::string, TErgoReportData::standardOptionCount>;

// The keys of the standard options and their built-in defaults, filled in order.
struct StandardOptionLists {
    OptionList keys;
    OptionList defaults;
    std::size_t filled = 0;

    // Fills the next slot of both arrays. at() throws std::out_of_range on a 34th option, while
    // fewer than 33 would leave empty keys at the end, so standardOptionCount must change with the
    // list below.
    void add(std::string key, std::string defaultValue)
    {
        keys.at(filled) = std::move(key);
        defaults.at(filled) = std::move(defaultValue);
        ++filled;
    }
};

const StandardOptionLists& standardOptionLists()
{
    static const StandardOptionLists lists = [] {
        StandardOptionLists options;
        options.add("printProtocolTable", "true");
        options.add("printSTLevelTable", "true");
        options.add("printSTSlopeTable", "true");
        options.add("printProtocolGraphic", "true");
        options.add("printSTLevelGraphic", "true");
        options.add("printSTSlopeGraphic", "true");
        options.add("printAveragedBeats", "true");
        options.add("printCompleteEvent", "false");
        options.add("printFullDisclosure", "false");
        options.add("fullDisclosureStartTime", "00:00");
        options.add("fullDisclosureEndTime", "00:00");
        options.add("fullDisclosureMinutesPerPage", "5");
        options.add("fullDisclosurePrintChannelIndex", "0");
        options.add("fullDisclosureHeightFactor", "2.5");
        // Gives printLead(0) to printLead(15). With the 14 options before and the 3 after, that
        // makes the 33 of standardOptionCount.
        constexpr int printableLeads = 16;
        for (int lead = 0; lead < printableLeads; ++lead)
            options.add("printLead(" + std::to_string(lead) + ")", "true");
        options.add("filterLineNotch", "true");
        options.add("filterLowPass", "true");
        options.add("filterBaseline", "true");
        return options;
    }();
    return lists;
}

}  // namespace

const std::array<std::string, TErgoReportData::standardOptionCount>& TErgoReportData::standardOptions()
{
    return standardOptionLists().keys;
}

const std::array<std::string, TErgoReportData::standardOptionCount>& TErgoReportData::standardOptionDefaults()
{
    return standardOptionLists().defaults;
}

const std::array<TErgoReportData::UserDataKey, 10>& TErgoReportData::exerciseUserDataKeys()
{
    // Apart from the two _PERCENT keys, these are also result names in TErgoResultSet. An array
    // length larger than the list would still compile and leave null pointers at the end.
    static const std::array<UserDataKey, 10> keys{{
        {"PREDICTED_MAX_BPM", "Frecuencia cardíaca prevista (máx.)"},
        {"PREDICTED_SUBMAX_BPM", "Frecuencia cardíaca prevista (submáx.)"},
        {"MAX_BPM", "Máx. frecuencia cardíaca alcanzada (ppm)"},
        {"PREDICTED_MAX_BPM_PERCENT", "Máx. frecuencia cardíaca alcanzada (% sobre máx. prevista)"},
        {"PREDICTED_SUBMAX_BPM_PERCENT", "Máx. frecuencia cardíaca alcanzada (% sobre submáx. prevista)"},
        {"MAX_SYS_BP", "Máx. presión arterial sistólica"},
        {"MAX_DIA_BP", "Máx. presión arterial diastólica"},
        {"MAX_METS", "Máx. METS"},
        {"MAX_DP", "Máx. Doble Producto"},
        {"MAX_VO2", "Máx. VO2"},
    }};
    return keys;
}

const std::array<TErgoReportData::UserDataKey, 6>& TErgoReportData::ecgUserDataKeys()
{
    // The last two keys are also result names, but of per-stage series rather than single values.
    static const std::array<UserDataKey, 6> keys{{
        {"PR_INTERVAL", "Int.PR"},
        {"QRS_INTERVAL", "Int.QRS"},
        {"QT_INTERVAL", "Int.QT/QTc"},
        {"ST_SLOPE", "Pend.ST"},
        {"SYS_BP_PER_STAGE", "PA SYS"},
        {"DIA_BP_PER_STAGE", "PA DIA"},
    }};
    return keys;
}
