#pragma once
// Which stage and which blood-pressure reading each row of the stage tables
// stands for. In stage mode every stage is a row and its reading has the
// stage's own index. In ramp mode the general table lists the stages that
// take a blood-pressure reading (row r is reading r) and the ST tables the
// visible stages; an ST row's reading is the number of reading stages
// before its stage when the stage takes one itself, otherwise it has none.

#include <vector>

class TErgoProtocol;

struct StageRow {
    static constexpr int noReading = -1;
    int stage = 0;
    int reading = noReading;
};

enum class StageTable { general, st };

std::vector<StageRow> stageRows(const TErgoProtocol& protocol, StageTable table);

// Seconds from the recording's start to the stage's start and end; a
// duration of 0 or below, or one that is not a number, counts as 0 so a
// stage never starts before the recording. 0 for an index outside the stages.
double stageStartSeconds(const TErgoProtocol& protocol, int stage);
double stageEndSeconds(const TErgoProtocol& protocol, int stage);
// Seconds from the recording's start to the start of its first exercise
// stage; infinity when the protocol has none.
double exerciseStartSeconds(const TErgoProtocol& protocol);
