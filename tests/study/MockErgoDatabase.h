/*
 * Stands in for a study database so that tests can run without storage behind it. A test passes
 * the object wherever a TErgoDatabase is taken, sets expectations on the calls it cares about and
 * scripts their answers. The mocked calls keep no state between them: opening a study does not
 * make isStudyOpen answer true unless the test scripts both. A call without a scripted action
 * returns the default of its type: false, 0, a null pointer or an empty string.
 */
#pragma once
// The database interface with its pure operations mocked and every operation
// with a body left as the interface has it. Held strict, an operation with a
// body that reached a pure one fails the test; held nice, a test scripts only
// what it looks at (settings, the study's save).

#include <gmock/gmock.h>

#include <string>

#include "study/ErgoDatabase.h"

// Each override keyword ties a mock to the interface: if a signature there changes, compilation
// stops here instead of leaving a mock that nothing calls.
class MockErgoDatabase : public TErgoDatabase {
public:
    MOCK_METHOD(std::string, getDataFolder, (), (const, override));
    MOCK_METHOD(TErgoStudy*, createStudy, (Ergo::StudyData&), (override));
    MOCK_METHOD(TErgoStudy*, openStudy, (int), (override));
    MOCK_METHOD(bool, saveStudy, (TErgoStudy*), (override));
    MOCK_METHOD(bool, closeStudy, (TErgoStudy*), (override));
    MOCK_METHOD(std::string, deleteStudy, (int), (override));
    MOCK_METHOD(bool, isStudyOpen, (int), (override));
    // The found study comes back through the reference, so an action that only returns true leaves
    // the caller's StudyData as it was. Unscripted, the answer is false and a first/next loop ends
    // before its first turn.
    MOCK_METHOD(bool, getFirstStudy, (Ergo::StudyData&), (override));
    MOCK_METHOD(bool, getNextStudy, (Ergo::StudyData&), (override));
    MOCK_METHOD(int, createTempSignalFile, (TErgoStudy*), (override));
    MOCK_METHOD((TRawFileSignal<short>*), openSignalFile, (int), (override));
    MOCK_METHOD(void, releaseSignal, (TSignal*), (override));
    MOCK_METHOD(int, deleteSignalFile, (int), (override));
    MOCK_METHOD(int, moveSignalFile, (int, int), (override));
    MOCK_METHOD(void, addPatient, (Ergo::PatientData&), (override));
    MOCK_METHOD(void, updatePatient, (const Ergo::PatientData&), (override));
    MOCK_METHOD(void, deletePatient, (int), (override));
    MOCK_METHOD(bool, findPatient, (int, Ergo::PatientData&), (override));
    MOCK_METHOD(bool, getFirstPatient, (Ergo::PatientData&), (override));
    MOCK_METHOD(bool, getNextPatient, (Ergo::PatientData&), (override));
    MOCK_METHOD(TSignal*, openStudySignal, (const char*, const Ergo::StudyData&), (override));
    MOCK_METHOD(TRawFileBeatList*, openBeatList, (TSignal*, const char*), (override));
    MOCK_METHOD(TRawFileBeatClassification*, openBeatClassification, (TSignal*, TRawFileBeatList*, const char*),
                (override));
    MOCK_METHOD(bool, getProtocol, (const char*, TErgoProtocol&), (override));
    MOCK_METHOD(void, saveProtocol, (const char*, const TErgoProtocol&), (override));
    MOCK_METHOD(void, deleteProtocol, (const char*), (override));
    // The returned pointer is handed on as it is, so a scripted text must outlive its use by the
    // caller. Unscripted, it is null.
    MOCK_METHOD(const char*, getFirstProtocolName, (int), (override));
    MOCK_METHOD(const char*, getNextProtocolName, (int), (override));
    MOCK_METHOD(const char*, getFirstAcqTemplate, (), (override));
    MOCK_METHOD(const char*, getNextAcqTemplate, (), (override));
    MOCK_METHOD(std::string, getDefaultConfig, (const char*), (override));
    MOCK_METHOD(std::string, readConfig, (const char*), (override));
    MOCK_METHOD(void, writeConfig, (const char*, const char*), (override));
    // The parameter type has its own parentheses because the comma inside std::pair would
    // otherwise split it into two macro arguments.
    MOCK_METHOD(void, writeConfigs, ((const std::vector<std::pair<std::string, std::string>>&)), (override));
    MOCK_METHOD(bool, readConfigFlag, (const char*), (override));
    MOCK_METHOD(void, writeConfigFlag, (const char*, bool), (override));
    MOCK_METHOD(void, setDefaultReportOption, (const char*, const char*), (override));
    MOCK_METHOD(std::string, getDefaultReportOption, (const char*), (override));
    MOCK_METHOD(void, exportArchive, (const StringList&, const char*), (override));
    MOCK_METHOD(int, importArchive, (const char*), (override));
    MOCK_METHOD(int, importStudyFiles, (const char*), (override));
};
