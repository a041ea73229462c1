// Every test, and every suite's set-up, leaves the process as it found it. A test program runs all its tests in one
// process, and the program keeps some state for its whole run: the beat types' display labels, the settings in the
// registry file, the interface language, the trace file. Each is taken before a test or suite and put back after
// it, so no test's verdict depends on the tests that ran before it. Linked into every test program; it registers
// itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "classification/classes/BeatClassification.h"
#include "platform/AtomicFile.h"
#include "platform/Translator.h"
#include "trace/Traza.h"

namespace {

// The registry file's bytes, or none when there is no file. Only the tests' own registry is kept: a program whose
// tests never point OSTRELINE_REGISTRY at a temporary file has none to put back, and the user's is never touched.
class RegistryBytes {
public:
    static RegistryBytes now()
    {
        RegistryBytes bytes;
        const char* path = std::getenv("OSTRELINE_REGISTRY");
        if (path == nullptr || *path == '\0') return bytes;
        bytes.path_ = path;
        std::ifstream file(path, std::ios::binary);
        if (file) bytes.text_ = std::string(std::istreambuf_iterator<char>(file), {});
        return bytes;
    }

    void restore() const
    {
        if (path_.empty() || now().text_ == text_) return;
        if (text_)
            writeFileAtomically(path_, *text_);
        else
            std::remove(path_.c_str());
    }

private:
    std::string path_;
    std::optional<std::string> text_;
};

class ProcessState {
public:
    static ProcessState now()
    {
        return {TBeatClassification::basicTypeLabels(), RegistryBytes::now(), applicationTranslator().language()};
    }

    // A registry that cannot be written back is said, not thrown: an exception would end the whole program here.
    void restore() const
    {
        TBeatClassification::restoreBasicTypeLabels(typeLabels_);
        if (applicationTranslator().language() != language_) applicationTranslator().setLanguage(language_);
        try {
            registry_.restore();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "The registry file could not be put back after the test: %s\n", e.what());
        }
    }

    TBeatClassification::BasicTypeLabels typeLabels_;
    RegistryBytes registry_;
    std::string language_;
};

// Each test starts with an empty trace file, as it would in a program of its own: a test that limits the size of
// its files in a child process leaves room for the trace lines, and the megabytes that a whole program's tests
// trace would otherwise let its oversized writes through. Only a trace that the program's environment put in its
// temporary folder is emptied, never the user's; the file stays open in append mode, so the next line goes at its
// new start.
class RestoresProcessState : public ::testing::EmptyTestEventListener {
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override
    {
        const char* folder = std::getenv("OSTRELINE_COMMON_APPDATA");
        if (folder == nullptr || *folder == '\0') return;
        const std::string trace = Traza::instancia()->nombreArchivo();
        if (trace.rfind(std::string(folder) + "/", 0) == 0) testsTrace_ = trace;
    }
    void OnTestSuiteStart(const ::testing::TestSuite&) override { suite_ = ProcessState::now(); }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        test_ = ProcessState::now();
        std::error_code missing;
        if (!testsTrace_.empty()) std::filesystem::resize_file(testsTrace_, 0, missing);
    }
    // The fixture is gone by now: its own tear-down has run first.
    void OnTestEnd(const ::testing::TestInfo&) override { test_->restore(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { suite_->restore(); }

    std::string testsTrace_;
    std::optional<ProcessState> suite_;
    std::optional<ProcessState> test_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RestoresProcessState);
    return true;
}();

}  // namespace
