#include "signal/beats/Beat.h"

#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/Saturate.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/core/Signal.h"

static_assert(TSignal::kMaxChannels <= TBeat::maxLeads, "a beat holds the values of every channel");

namespace {

// Millisecond fields hold seconds x 1000 truncated toward zero. The product is
// taken in extended precision: for a double and 1000 it is exact, so 0.3 s
// (just below 0.3) is stored as 299 ms.
template <typename Field>
Field secondsToMs(double seconds)
{
    return saturatingCast<Field>(ExtendedPrecision::product(seconds, 1000));
}

// The smallest double (in magnitude) that secondsToMs turns back into ms. The
// plain product ms x 0.001 lands one ulp below that for about a third of the
// values, and each rewrite of such a beat would then lose a millisecond.
// secondsToMs gives |ms| or more exactly when seconds x 1000 >= |ms|, and that
// extended product is exact (53 significant bits times 1000 fit in 64), so the
// answer is the smallest double >= |ms| / 1000: the rounded quotient, or the
// next double up when the quotient was rounded down.
double msToSeconds(std::int32_t ms)
{
    const auto magnitudeMs = static_cast<double>(std::llabs(ms));
    double seconds = magnitudeMs / 1000.0;
    if (ExtendedPrecision::product(seconds, 1000) < magnitudeMs) {
        // seconds is positive and finite: its successor is the next bit pattern.
        seconds = std::bit_cast<double>(std::bit_cast<std::uint64_t>(seconds) + 1);
    }
    return ms < 0 ? -seconds : seconds;
}

template <typename T>
void storeLittleEndian(unsigned char* at, T value)
{
    using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>;
    const Bits bits = std::bit_cast<Bits>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <typename T>
T loadLittleEndian(const unsigned char* at)
{
    using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>;
    Bits bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<Bits>(bits | Bits{at[i]} << (8 * i));
    return std::bit_cast<T>(bits);
}

enum class FieldType { int32Ms, int16Ms, int16Whole, float32 };

void storeValue(unsigned char* at, FieldType type, double value)
{
    switch (type) {
        case FieldType::int32Ms:
            storeLittleEndian(at, secondsToMs<std::int32_t>(value));
            break;
        case FieldType::int16Ms:
            storeLittleEndian(at, secondsToMs<std::int16_t>(value));
            break;
        case FieldType::int16Whole:
            storeLittleEndian(at, saturatingCast<std::int16_t>(value));
            break;
        case FieldType::float32:
            storeLittleEndian(at, static_cast<float>(value));
            break;
    }
}

// An integer field as stored, without conversion (a float field has none).
std::int32_t loadInteger(const unsigned char* at, FieldType type)
{
    return type == FieldType::int32Ms ? loadLittleEndian<std::int32_t>(at) : loadLittleEndian<std::int16_t>(at);
}

double loadValue(const unsigned char* at, FieldType type)
{
    switch (type) {
        case FieldType::int32Ms:
        case FieldType::int16Ms:
            return msToSeconds(loadInteger(at, type));
        case FieldType::int16Whole:
            return loadLittleEndian<std::int16_t>(at);
        case FieldType::float32:
            return loadLittleEndian<float>(at);
    }
    return 0.0;
}

constexpr std::int32_t alwaysPresent = std::numeric_limits<std::int32_t>::min();

// One lead column in the 52 bytes of its lead. A field whose presentFrom is
// alwaysPresent is written from the stored value whether present or not and is
// always read back as present; any other is written as absentAs when absent and
// read back as present when the stored integer is presentFrom or more.
struct LeadField {
    int column;
    int offset;
    FieldType type;
    std::int32_t absentAs;
    std::int32_t presentFrom;
};

constexpr LeadField leadFields[] = {
    {0, 0, FieldType::int32Ms, 0, alwaysPresent},      // fiducial time
    {1, 4, FieldType::int32Ms, 0, 1},                  // P time
    {2, 8, FieldType::int32Ms, 0, 1},                  // Q time
    {3, 12, FieldType::int32Ms, 0, 1},                 // R time
    {4, 16, FieldType::int32Ms, 0, 1},                 // S time
    {5, 20, FieldType::int32Ms, 0, 1},                 // T time
    {7, 24, FieldType::int16Whole, 0, alwaysPresent},  // P polarity
    {6, 26, FieldType::int16Whole, 0, alwaysPresent},  // QRS polarity
    {8, 28, FieldType::int16Whole, 0, alwaysPresent},  // T polarity
    {9, 32, FieldType::float32, 0, alwaysPresent},     // grouped flag
    {10, 36, FieldType::float32, 0, alwaysPresent},    // spare
    {11, 40, FieldType::int16Whole, -1000, -999},      // ST level
    {12, 42, FieldType::int16Whole, -10000, -9999},    // ST slope
    {13, 44, FieldType::int16Ms, 0, 1},                // QRS width
    {14, 46, FieldType::int16Whole, 0, 1},             // QRS amplitude
    {15, 48, FieldType::int16Ms, 0, 1},                // PR interval
    {16, 50, FieldType::int16Ms, 0, 1},                // QT interval
};
constexpr int leadReservedOffset = 30;

constexpr int timeOffset = 0;
constexpr int durationOffset = 4;
constexpr int beatValueOffsets[TBeat::beatValueCount] = {6, 8, 12};
constexpr FieldType beatValueTypes[TBeat::beatValueCount] = {FieldType::int16Ms, FieldType::int16Ms,
                                                             FieldType::float32};
constexpr int headerReservedOffset = 10;

}  // namespace

TBeat::TBeat()
{
    reset();
}

TBeat::TBeat(int id, TSignal* signal)
{
    reset();
    setSource(id, signal);
}

void TBeat::reset()
{
    id_ = 0;
    signal_ = nullptr;
    timeSec_ = 0.0;
    durationSec_ = 0.0;
    beatValues_.fill(-1.0);
    beatValuePresent_.fill(false);
    // Every lead takes its reset state when first used.
    pendingLeads_ = allLeads;
    packedLeadCount_ = 0;
    classId_ = 0;
    valid_ = true;
}

void TBeat::setSource(int id, TSignal* signal)
{
    id_ = id;
    signal_ = signal;
}

double TBeat::getBeatValue(int index) const
{
    if (index < 0 || index >= beatValueCount) return 0.0;
    return beatValues_[static_cast<std::size_t>(index)];
}

void TBeat::setBeatValue(int index, double value)
{
    if (index < 0 || index >= beatValueCount) return;
    beatValues_[static_cast<std::size_t>(index)] = value;
    beatValuePresent_[static_cast<std::size_t>(index)] = true;
}

bool TBeat::isLeadIndex(int lead, int column) const
{
    if (signal_ == nullptr) return false;
    return lead >= 0 && lead < signal_->getChannelCount() && column >= 0 && column < leadColumns;
}

bool TBeat::hasLeadValue(int lead, int column) const
{
    if (!isLeadIndex(lead, column)) return false;
    settleLead(lead);
    return leadValuePresent_[static_cast<std::size_t>(lead)][static_cast<std::size_t>(column)];
}

double TBeat::getLeadValue(int lead, int column) const
{
    if (!isLeadIndex(lead, column)) return 0.0;
    settleLead(lead);
    return leadValues_[static_cast<std::size_t>(lead)][static_cast<std::size_t>(column)];
}

void TBeat::setLeadValue(int lead, int column, double value)
{
    if (!isLeadIndex(lead, column)) return;
    settleLead(lead);
    leadValues_[static_cast<std::size_t>(lead)][static_cast<std::size_t>(column)] = value;
    leadValuePresent_[static_cast<std::size_t>(lead)][static_cast<std::size_t>(column)] = true;
}

void TBeat::shiftTime(double offsetSec)
{
    timeSec_ += offsetSec;
    for (int lead = 0; lead < maxLeads; ++lead) {
        for (int column = fiducialColumn; column <= tWaveColumn; ++column) {
            if (hasLeadValue(lead, column)) {
                leadValues_[static_cast<std::size_t>(lead)][static_cast<std::size_t>(column)] += offsetSec;
            }
        }
    }
}

void TBeat::pack(unsigned char* record, int leadCount) const
{
    assert(leadCount >= 0 && leadCount <= maxLeads);
    storeValue(record + timeOffset, FieldType::int32Ms, timeSec_);
    storeValue(record + durationOffset, FieldType::int16Ms, durationSec_);
    for (std::size_t i = 0; i < beatValueCount; ++i) {
        storeValue(record + beatValueOffsets[i], beatValueTypes[i], beatValues_[i]);
    }
    storeLittleEndian(record + headerReservedOffset, std::int16_t{0});
    storeLittleEndian(record + recordClassIdOffset, static_cast<std::int32_t>(classId_));

    for (int lead = 0; lead < leadCount; ++lead) {
        settleLead(lead);
        unsigned char* leadRecord = record + recordSize(lead);
        const auto& values = leadValues_[static_cast<std::size_t>(lead)];
        const auto& present = leadValuePresent_[static_cast<std::size_t>(lead)];
        for (const LeadField& field : leadFields) {
            unsigned char* at = leadRecord + field.offset;
            const auto column = static_cast<std::size_t>(field.column);
            if (field.presentFrom == alwaysPresent || present[column]) {
                storeValue(at, field.type, values[column]);
            } else if (field.type == FieldType::int32Ms) {
                storeLittleEndian(at, field.absentAs);
            } else {
                storeLittleEndian(at, static_cast<std::int16_t>(field.absentAs));
            }
        }
        storeLittleEndian(leadRecord + leadReservedOffset, std::int16_t{0});
    }
}

void TBeat::unpack(const unsigned char* record, int leadCount)
{
    assert(leadCount >= 0 && leadCount <= maxLeads);
    reset();
    timeSec_ = loadValue(record + timeOffset, FieldType::int32Ms);
    durationSec_ = loadValue(record + durationOffset, FieldType::int16Ms);
    for (std::size_t i = 0; i < beatValueCount; ++i) {
        beatValues_[i] = loadValue(record + beatValueOffsets[i], beatValueTypes[i]);
        beatValuePresent_[i] = true;
    }
    classId_ = loadLittleEndian<std::int32_t>(record + recordClassIdOffset);
    valid_ = classId_ >= 0;

    std::memcpy(packedLeads_.data(), record + recordHeaderBytes,
                static_cast<std::size_t>(leadCount) * static_cast<std::size_t>(recordLeadBytes));
    packedLeadCount_ = leadCount;
}

void TBeat::decodeLead(int lead) const
{
    auto& values = leadValues_[static_cast<std::size_t>(lead)];
    auto& present = leadValuePresent_[static_cast<std::size_t>(lead)];
    values.fill(-1.0);
    present.fill(false);
    pendingLeads_ &= ~(std::uint32_t{1} << lead);
    if (lead >= packedLeadCount_) return;

    const unsigned char* leadRecord = packedLeads_.data() + static_cast<std::size_t>(lead) * recordLeadBytes;
    for (const LeadField& field : leadFields) {
        const unsigned char* at = leadRecord + field.offset;
        if (field.presentFrom != alwaysPresent && loadInteger(at, field.type) < field.presentFrom) continue;
        const auto column = static_cast<std::size_t>(field.column);
        values[column] = loadValue(at, field.type);
        present[column] = true;
    }
}
