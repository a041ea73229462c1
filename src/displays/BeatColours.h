#pragma once
// The colour a beat is drawn in, by its class: the colour table's entry for
// the class's basic type, kept visible on the paper; the signal colour for a
// beat without a class, a class not yet labelled or a type the table has no
// entry for. One drawing's colours, each class looked up once.

#include <QRgb>

#include <utility>
#include <vector>

class TBeatClass;
class TBeatClassification;

namespace displays {

class ColorTable;

class BeatColours {
public:
    // The classification may be null: every beat then takes the signal colour.
    BeatColours(const ColorTable& table, TBeatClassification* classification, QRgb signal, QRgb paper);

    QRgb ofClass(int classId);
    QRgb ofClass(const TBeatClass& beatClass) const;

private:
    const ColorTable& table_;
    TBeatClassification* classification_;
    QRgb signal_;
    QRgb paper_;
    std::vector<std::pair<int, QRgb>> known_;
};

}  // namespace displays
