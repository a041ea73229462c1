#pragma once
// One detected heartbeat with what the system measures on it, for the whole
// beat and for every lead, and its packed record: the fixed-size binary form
// in which every beat list stores a beat.
//
// Beat values: 0 RR interval (s), 1 mean RR interval (s), 2 heart rate (bpm).
// Lead columns: 0 fiducial time, 1..5 P, Q, R, S and T wave times (s);
// 6..8 QRS, P and T polarity; 9 grouped flag; 10 spare; 11 ST level;
// 12 ST slope; 13 QRS width (s); 14 QRS amplitude (counts); 15 PR and
// 16 QT interval (s).
//
// Class code: -1 discarded, 0 unclassified, above 0 a morphology class.
// Nothing here throws: index errors are ignored by the setters and read as 0.

#include <array>
#include <cstdint>

class TSignal;

// A beat read from a record decodes a lead's values only when something first
// asks for that lead, even through a const accessor, since most readers look
// at the beat values and one lead at most. So a TBeat, const or not, must not
// be used by two threads at once; copies are independent.
class TBeat {
public:
    static constexpr int maxLeads = 16;
    static constexpr int leadColumns = 17;
    static constexpr int beatValueCount = 3;

    // Beat value indices.
    static constexpr int rrValue = 0;
    static constexpr int meanRRValue = 1;
    static constexpr int heartRateValue = 2;

    // Lead column indices.
    static constexpr int fiducialColumn = 0;
    static constexpr int pWaveColumn = 1;
    static constexpr int qWaveColumn = 2;
    static constexpr int rWaveColumn = 3;
    static constexpr int sWaveColumn = 4;
    static constexpr int tWaveColumn = 5;
    static constexpr int qrsPolarityColumn = 6;
    static constexpr int pPolarityColumn = 7;
    static constexpr int tPolarityColumn = 8;
    static constexpr int groupedColumn = 9;
    static constexpr int stLevelColumn = 11;
    static constexpr int stSlopeColumn = 12;
    static constexpr int qrsWidthColumn = 13;
    static constexpr int qrsAmplitudeColumn = 14;
    static constexpr int prColumn = 15;
    static constexpr int qtColumn = 16;

    // Packed record: a 20-byte header, then 52 bytes per lead, little-endian.
    static constexpr int recordHeaderBytes = 20;
    static constexpr int recordLeadBytes = 52;
    static constexpr int recordClassIdOffset = 16;  // int32 class code in the header
    static constexpr int recordSize(int leadCount) { return recordHeaderBytes + recordLeadBytes * leadCount; }

    TBeat();  // reset state
    TBeat(int id, TSignal* signal);

    // id 0, no signal, time and duration 0, class code 0, valid, and every
    // beat and lead value -1.0 and absent.
    void reset();
    void setSource(int id, TSignal* signal);

    int getId() const { return id_; }
    TSignal* getSignal() const { return signal_; }
    double getTime() const { return timeSec_; }
    void setTime(double seconds) { timeSec_ = seconds; }
    double getDuration() const { return durationSec_; }
    void setDuration(double seconds) { durationSec_ = seconds; }
    int getClassId() const { return classId_; }
    void setClassId(int classId) { classId_ = classId; }
    bool isValid() const { return valid_; }
    void setValid(bool valid) { valid_ = valid; }

    // The stored value (present or not) for index 0..2; 0 otherwise.
    double getBeatValue(int index) const;
    // Stores and marks present for index 0..2; other indices are ignored.
    void setBeatValue(int index, double value);

    // Lead operations need a signal, 0 <= lead < its channel count and
    // 0 <= column < 17: otherwise has is false, get is 0 and set does nothing.
    bool hasLeadValue(int lead, int column) const;
    double getLeadValue(int lead, int column) const;
    void setLeadValue(int lead, int column, double value);

    // Moves the beat in time: its time and every present wave time (columns 0..5).
    void shiftTime(double offsetSec);

    // Writes the packed record of leadCount leads (recordSize(leadCount) bytes).
    // Every field saturates at its type's limits; NaN is stored as 0.
    void pack(unsigned char* record, int leadCount) const;
    // Resets the beat, then reads a packed record of leadCount leads into it
    // (valid = class code >= 0). id and signal are left to the caller
    // (setSource). A millisecond field read back packs to the same integer
    // again, so rewriting a beat never moves its times. The record is copied:
    // it need not outlive the call.
    void unpack(const unsigned char* record, int leadCount);

private:
    static constexpr std::uint32_t allLeads = (std::uint32_t{1} << maxLeads) - 1;

    bool isLeadIndex(int lead, int column) const;
    // Gives a lead that is still pending its values: decoded from its packed
    // bytes when the last record read held it, the reset state otherwise.
    void settleLead(int lead) const
    {
        if ((pendingLeads_ >> lead & 1u) != 0) decodeLead(lead);
    }
    void decodeLead(int lead) const;

    int id_ = 0;
    TSignal* signal_ = nullptr;
    double timeSec_ = 0.0;
    double durationSec_ = 0.0;
    std::array<double, beatValueCount> beatValues_{};
    std::array<bool, beatValueCount> beatValuePresent_{};
    // A lead's values are only meaningful once its bit in pendingLeads_ is clear.
    mutable std::array<std::array<double, leadColumns>, maxLeads> leadValues_{};
    mutable std::array<std::array<bool, leadColumns>, maxLeads> leadValuePresent_{};
    mutable std::uint32_t pendingLeads_ = allLeads;
    // The leads of the last record read, as packed; leads from
    // packedLeadCount_ on were not in it.
    int packedLeadCount_ = 0;
    std::array<unsigned char, maxLeads * recordLeadBytes> packedLeads_{};
    int classId_ = 0;
    bool valid_ = true;
};
