// The reference tables of a data folder filled elsewhere: the input is each
// of "RISKFACTORS", "HEADINGS", "ACQTEMPLATES" and "AUXTABLES", all read as
// the database starts, walked and written back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "storage/ReferenceTables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = fuzz::emptyScratchFolder();
    for (const char* name : {"RISKFACTORS", "HEADINGS", "ACQTEMPLATES", "AUXTABLES"})
        fuzz::writeBytes(folder + "/" + name, data, size);
    std::vector<RiskFactorData> riskFactors;
    std::vector<Ergo::HeadingData> headings;
    std::vector<Ergo::AcqTemplateData> acqTemplates;
    StringList plans, doctors, refers, treatment, medication, comments;
    ReferenceTables tables(folder, riskFactors, headings, acqTemplates, plans, doctors, refers, treatment, medication,
                           comments);
    for (const char* name = tables.getFirstAcqTemplate(); name != nullptr;)
        name = tables.getNextAcqTemplate();
    tables.saveHeadings();
    tables.saveAcqTemplates();
    tables.saveAuxTables();
    return 0;
}
