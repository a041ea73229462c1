#pragma once
// What the database's tests share: a notifier that records the messages the
// user would see, files written byte for byte, the checked-in golden files and
// the record of a new study.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Notifier.h"
#include "study/ErgoRecords.h"
#include "support/SourceTree.h"
#include "support/TempFolder.h"

// Installed for its lifetime; answers every box with its safe button.
class RecordingNotifier : public Notifier {
public:
    RecordingNotifier() { setNotifier(this); }
    ~RecordingNotifier() override { setNotifier(nullptr); }
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;

    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons buttons,
                              const std::string& = {}) override
    {
        messages.push_back(text);
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }

    std::vector<std::string> messages;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The checked-in file tests/storage/golden/<name>.
inline std::string goldenBytes(const std::string& name)
{
    const std::string path = sourceTreeFile("tests/storage/golden/" + name);
    const std::string bytes = readFileBytes(path);
    EXPECT_FALSE(bytes.empty()) << "golden file not found: " << path;
    return bytes;
}

// The record the main window fills for a 13-lead treadmill test at 1000 Hz.
inline Ergo::StudyData thirteenLeadStudyRecord(int status)
{
    Ergo::StudyData data;
    data.status = status;
    data.studyDateTime = "20241112093000";
    data.recordingDateTime = "20241112093512";
    data.ECGChannels = "13";
    data.ECGSamplingRate = "1000";
    data.ECGResolution = "12";
    data.ECGGainMin = "-5.00";
    data.ECGGainMax = "5.00";
    data.protocolType = "TREADMILL";
    return data;
}
