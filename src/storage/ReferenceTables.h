#pragma once
// The reference tables the dialogs offer, each kept in a document of the data
// folder: the risk factors a new study asks for ("RISKFACTORS", read only),
// the report headings ("HEADINGS"), the live session's display templates
// ("ACQTEMPLATES") and six auxiliary text lists ("AUXTABLES"). All four are
// read into the database's public tables at construction; the dialogs change
// those tables in place and the saves write them back whole.
//
// A missing or damaged document (the latter kept aside and told first) is
// replaced by its built-in one; "HEADINGS" has none and starts empty. A save
// that fails raises the write's Exception, the file and the tables unchanged.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "platform/StringList.h"
#include "storage/TableDocument.h"
#include "study/ErgoRecords.h"
#include "study/RiskFactorData.h"

class ReferenceTables {
public:
    // dataFolder has no trailing "/". Reads the four documents into the
    // tables given, which must outlive this object. The clock names the copy
    // of a damaged document.
    ReferenceTables(std::string dataFolder, std::vector<RiskFactorData>& riskFactors,
                    std::vector<Ergo::HeadingData>& headings, std::vector<Ergo::AcqTemplateData>& acqTemplates,
                    StringList& plans, StringList& doctors, StringList& refers, StringList& treatment,
                    StringList& medication, StringList& comments,
                    std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>());
    ReferenceTables(const ReferenceTables&) = delete;
    ReferenceTables& operator=(const ReferenceTables&) = delete;

    // The risk-factor element, also a study document's "riskFactorTable".
    static void writeRiskFactors(tinyxml2::XMLElement* element, const std::vector<RiskFactorData>& factors);
    // Appends one record per "riskFactor" child; a missing "state" reads 0.
    static void readRiskFactors(const tinyxml2::XMLElement* element, std::vector<RiskFactorData>& factors);
    void readRiskFactorTable();
    void writeDefaultRiskFactorTable() const;

    void saveHeadings() const;
    void readHeadingTable();
    // Writes an empty "HEADINGS".
    void createHeadingTable();
    static Ergo::HeadingData readHeading(const tinyxml2::XMLElement* heading);

    void saveAcqTemplates() const;
    // Appends an "acqTemplate" element holding the template to parent.
    static void writeAcqTemplate(tinyxml2::XMLElement* parent, const Ergo::AcqTemplateData& acqTemplate);
    // Each flag row gives at most as many flags as the row before it; flags a
    // shorter row leaves out are false.
    static Ergo::AcqTemplateData readAcqTemplate(const tinyxml2::XMLElement* acqTemplate);
    void readAcqTemplateTable();
    void writeDefaultAcqTemplateTable() const;
    // The template names; null at the end. A template added or deleted
    // between two steps leaves the walk going on from the next name.
    const char* getFirstAcqTemplate();
    const char* getNextAcqTemplate();

    // Each of these writes all six auxiliary lists.
    void saveAuxTables() const;
    void savePlansTable() const { saveAuxTables(); }
    void saveDoctorsTable() const { saveAuxTables(); }
    void saveRefersTable() const { saveAuxTables(); }
    void saveTreatmentTable() const { saveAuxTables(); }
    void saveMedicationTable() const { saveAuxTables(); }
    void saveCommentsTable() const { saveAuxTables(); }
    void readAuxTables();
    void writeDefaultAuxTables() const;

private:
    // One auxiliary list and the elements that hold it.
    struct AuxTable {
        const char* tableElement;
        const char* entryElement;
        // Whether reading takes only entryElement children; otherwise any child element is an entry.
        bool onlyEntryElements;
        StringList* list;
    };

    TableDocument document(const char* name) const;
    // Loads the file; one that is missing or damaged is written anew by writeDefault first.
    // False when even that does not load.
    bool loadOrBuiltIn(const char* name, tinyxml2::XMLDocument& document, const char* diagnostic,
                       void (ReferenceTables::*writeDefault)() const) const;

    std::string dataFolder_;
    std::shared_ptr<const TrazaClock> clock_;
    std::vector<RiskFactorData>& riskFactors_;
    std::vector<Ergo::HeadingData>& headings_;
    std::vector<Ergo::AcqTemplateData>& acqTemplates_;
    const std::vector<AuxTable> auxTables_;
    // The template the walk answers next: its name, found again when records
    // before it come or go, and its index, where the following ones moved to
    // when it is deleted itself. No name once the walk has ended.
    std::optional<std::string> nextTemplateName_;
    std::size_t nextTemplateIndex_ = 0;
};
