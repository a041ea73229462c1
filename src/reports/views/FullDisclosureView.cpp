/*
 * Fills a page with the samples of one lead and draws them in rows of equal duration. startSignal
 * sizes a zeroed buffer from the row count and row duration, and readPart then fills it one row
 * per call, so a caller can spread a long read; setSignal does both at once. Start time, row
 * duration and row count must be set before either, because the buffer and the pulse list are cut
 * to them. Drawing puts the row times first, the traces next and the marks on top. The text form
 * holds the same state and passes through serializeData and deserializeData in one fixed order.
 */
#include "reports/views/FullDisclosureView.h"

#include <algorithm>
#include <cmath>

#include "platform/NumberFormat.h"
#include "platform/Saturate.h"
#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"
#include "reports/layer/ReportFormat.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "trace/Traza.h"

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGrey(0x80, 0x80, 0x80);
// Forty rows of an hour at 1000 Hz is far beyond any page the report makes.
constexpr std::size_t kMaxSamples = 40 * 3600 * 1000;
// Together with kMaxSamples this bounds the counts accepted from a text, so a damaged one cannot
// ask for a huge allocation.
constexpr std::size_t kMaxPulses = 1'000'000;

}  // namespace

void TfrxFullDisclosureView::setRowDuration(double seconds)
{
    // NaN fails the comparison and is ignored as well, which keeps the divisor in drawMarks
    // usable.
    if (seconds >= 10) rowDuration_ = seconds;
}

void TfrxFullDisclosureView::setRowCount(int rows)
{
    if (rows > 0) rowCount_ = rows;
}

const std::vector<std::int16_t>& TfrxFullDisclosureView::samples() const
{
    // The method returns a reference, so the empty case needs a vector that outlives the call.
    static const std::vector<std::int16_t> none;
    return samples_.empty() ? none : samples_[0];
}

void TfrxFullDisclosureView::setSignal(TSignal& signal, const TValueArray* pacemakerPulses, int channel)
{
    startSignal(signal, pacemakerPulses, channel);
    while (hasPartToRead())
        readPart();
}

void TfrxFullDisclosureView::startSignal(TSignal& signal, const TValueArray* pacemakerPulses, int channel)
{
    const double pageSeconds = rowCount_ * rowDuration_;
    // 40 rows of 30 s at 250 Hz make 300,000 samples. A negative count becomes 0.
    sampleCount_ = std::clamp(signal.timeToSample(pageSeconds), 0, static_cast<int>(kMaxSamples));
    samples_.assign(1, std::vector<std::int16_t>(sampleCount_, 0));
    // Drops a reading still under way from an earlier call, so readPart cannot go on with the old
    // signal. With an unknown channel nothing is left to read and the page stays at zero.
    reading_.reset();
    if (channel >= 0 && channel < signal.getChannelCount() && sampleCount_ > 0)
        reading_ = RowReading{&signal, channel, signal.timeToSample(startTime_), rowCount_, 0};
    // The pulses are copied here at once; only the samples wait for readPart.
    pulses_ = pulsesUpTo(pacemakerPulses, startTime_, startTime_ + pageSeconds);
    sampleRate_ = signal.getSampleRate();
    bits_ = signal.getBits();
    minValue_ = signal.getMinValue();
    maxValue_ = signal.getMaxValue();
}

void TfrxFullDisclosureView::readPart()
{
    if (!reading_) return;
    const int row = reading_->nextRow++;
    const int rows = reading_->rows;
    // Splitting by proportion leaves no gap or overlap: 100 samples in 3 rows give 0 to 33, 33 to
    // 66 and 66 to 100. The product needs 64 bits, since 144,000,000 samples times 40 rows exceeds
    // an int.
    const auto from = static_cast<int>(static_cast<std::int64_t>(sampleCount_) * row / rows);
    const auto to = static_cast<int>(static_cast<std::int64_t>(sampleCount_) * (row + 1) / rows);
    TSignal& signal = *reading_->signal;
    const int channel = reading_->channel;
    const int first = reading_->first;
    // The fields were copied out above because the reset destroys them. It comes before the check
    // for an empty part, so that a last row without samples still ends the reading.
    if (reading_->nextRow == rows) reading_.reset();
    if (to <= from) return;
    std::vector<double> buffer(to - from);
    signal.getChannel(channel)->getSamples(first + from, to - from, buffer.data());
    // Values beyond 16 bits are held at the limit instead of wrapping: 40,000 becomes 32,767.
    for (int j = from; j < to; ++j)
        samples_[0][j] = saturatingCast<std::int16_t>(buffer[j - from]);
}

std::vector<std::pair<int, int>> TfrxFullDisclosureView::decimate(const std::int16_t* samples, int n, int m)
{
    std::vector<std::pair<int, int>> columns;
    if (n <= 0 || m <= 0 || n < m) return columns;
    columns.reserve(m);
    // The remainder is spread over the columns through carry. With 100 samples in 30 columns q is
    // 3 and rest 10, so every third column takes a fourth sample: 20 times 3 plus 10 times 4.
    const int q = n / m;
    const int rest = n % m;
    // Up to 16 samples a column are all read; 17 give a stride of 2 and 40 a stride of 3.
    const int stride = ((q - 1) >> 4) + 1;
    int end = 0, carry = 0, index = 0;
    int last = samples[0];
    for (int k = 0; k < m; ++k) {
        end += q;
        carry += rest;
        if (carry >= m) {
            carry -= m;
            ++end;
        }
        // Starting from the last value read makes each column touch its neighbour, so a steep edge
        // has no break.
        int low = last, high = last;
        for (; index < end && index < n; index += stride) {
            const int v = samples[index];
            last = v;
            if (v > high)
                high = v;
            else if (v < low)
                low = v;
        }
        columns.push_back({low, high});
        index = end - 1;  // the next column starts from this column's last sample
    }
    return columns;
}

void TfrxFullDisclosureView::drawContent(Canvas& canvas)
{
    canvas.setBrush({Qt::white, false});
    canvas.fillRect(QRect(X, Y, W, H));
    const int R = rowCount_;
    const int c = channelCount();
    if (R <= 0 || W <= 0 || H <= 0) return;
    // Kept as a double so that rounding does not add up down the page: 1010 pixels in 40 rows are
    // 25.25 each.
    const double rowH = static_cast<double>(H) / R;
    drawRowTimes(canvas, rowH);
    // The row times are already drawn, so a page without samples still shows them.
    if (c <= 0) return;
    const int laneH = truncated(rowH / c);
    // The scale in fixed point with 8 fraction bits: a lane of 25 pixels at 2.5 gives 16,000.
    // drawTraces shifts those bits out again.
    const std::int64_t amp = saturatingCast<std::int64_t>(std::trunc(laneH * 256.0 * amplitudeScale_));
    drawTraces(canvas, rowH, laneH, amp);
    if (showPacemakerMarks) drawMarks(canvas, rowH, laneH);
}

void TfrxFullDisclosureView::drawRowTimes(Canvas& canvas, double rowH)
{
    canvas.setBrush({Qt::white, true});
    CanvasFont font = canvas.font();
    font.color = kSilver;
    font.bold = true;
    canvas.setFont(font);
    const ReportFormat format;
    if (timeOrigin_ > 0)
        canvas.textOut({X + truncated(1.3 * canvas.textExtent("00:00:00").width()), Y},
                       format.shortDate(timeOrigin_ + startTime_ / 86400));
    // The day fraction of the origin in seconds plus the page's start. The next line rounds up to
    // a multiple of ten: 3601.5 gives 3610, while 3600 stays.
    const double o = (timeOrigin_ - std::trunc(timeOrigin_)) * 86400 + startTime_;
    std::int64_t s = (saturatingCast<std::int64_t>(std::floor(o)) + 9) / 10 * 10;
    for (int i = 0; i < rowCount_; ++i) {
        // The hours wrap at midnight: second 86,405 is printed as 00:00:05.
        canvas.textOut({X + 5, Y + truncated(i * rowH)},
                       format.printf("%2.2i:%2.2i:%2.2i", static_cast<int>(s / 3600 % 24),
                                     static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)));
        s = saturatingCast<std::int64_t>(std::trunc(s + rowDuration_));
    }
}

void TfrxFullDisclosureView::drawTraces(Canvas& canvas, double rowH, int laneH, std::int64_t amp)
{
    const int R = rowCount_;
    // Rounded down, so the rows together never reach beyond the lead.
    const int spr = sampleCount_ / R;
    // A page shorter than one sample a row has nothing to lay out.
    if (spr <= 0) return;
    // bits_ can come from a text, and a shift that is negative or beyond the width of the type is
    // undefined. With 12 bits the shift is 20: a value of 1000 at amp 16,000 becomes 15 pixels,
    // and the full range of 4096 spans 62, which is 25 times 2.5.
    const int shift = std::clamp(bits_ + 8, 0, 62);
    const auto offset = [&](std::int64_t value) {
        return static_cast<int>(std::clamp<std::int64_t>((value * amp) >> shift, -kFar, kFar));
    };
    canvas.setPen({Qt::black, 1, PenStyle::Solid});
    for (int j = 0; j < channelCount(); ++j) {
        const std::vector<std::int16_t>& lead = samples_[j];
        for (int i = 0; i < R; ++i) {
            const std::int16_t* row = lead.data() + static_cast<std::size_t>(i) * spr;
            const int y = Y + truncated(rowH * i) + laneH / 2 + j * laneH;
            if (spr < W) {
                std::int64_t sum = 0;
                for (int k = 0; k < spr; ++k)
                    sum += row[k];
                // Each row is centred on its own mean, so a constant level in the signal does not
                // push the trace out of its lane.
                const std::int64_t mean = sum / spr;
                canvas.moveTo({X, y - offset(row[0] - mean)});
                // On to the first sample of the next row, so the rows read as one trace.
                const int points = i + 1 < R ? spr + 1 : spr;
                double x = 0;
                for (int k = 1; k < points; ++k) {
                    x += static_cast<double>(W) / spr;
                    canvas.lineTo({X + truncated(x), y - offset(row[k] - mean)});
                }
                continue;
            }
            // spr is at least W here and W is above zero, so decimate returns exactly W columns
            // and dividing by W below gives their mean.
            const auto columns = decimate(row, spr, W);
            std::int64_t sum = 0;
            // The middle of each column stands in for its samples, which saves a second pass over
            // the row.
            for (const auto& [low, high] : columns)
                sum += (low + high) >> 1;
            const std::int64_t mean = sum / W;
            for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
                const int a = offset(columns[k].first - mean);
                const int b = offset(columns[k].second - mean);
                // A line between two equal points has no length, so a flat column is set as one
                // pixel.
                if (a == b) {
                    canvas.setPixel({X + k, y - a}, Qt::black);
                } else {
                    canvas.moveTo({X + k, y - a});
                    canvas.lineTo({X + k, y - b});
                }
            }
        }
    }
}

void TfrxFullDisclosureView::drawMarks(Canvas& canvas, double rowH, int laneH)
{
    canvas.setPen({kGrey, 3, PenStyle::Solid});
    std::size_t p = 0;
    for (int i = 0; i < rowCount_; ++i) {
        const double rowStart = startTime_ + i * rowDuration_;
        // p runs on across the rows, which works because the pulses ascend. In the first row this
        // also skips the times before the page that pulsesUpTo may include.
        while (p < pulses_.size() && pulses_[p] < rowStart)
            ++p;
        // A pulse exactly on a row boundary is marked once, at the right end of the earlier row,
        // because p has passed it when the next row starts.
        for (; p < pulses_.size() && pulses_[p] <= rowStart + rowDuration_; ++p) {
            const int x = X + truncated(W * (pulses_[p] - rowStart) / rowDuration_);
            for (int j = 0; j < channelCount(); ++j) {
                const int y = Y + truncated(rowH * i) + laneH / 2 + j * laneH;
                // A quarter of the lane each way makes the mark half a lane high, around the same
                // centre line as the trace.
                canvas.moveTo({x, y - (laneH >> 2)});
                canvas.lineTo({x, y + (laneH >> 2)});
            }
        }
    }
}

std::unique_ptr<TfrxCustomGraphicView> TfrxFullDisclosureView::create() const
{
    return std::make_unique<TfrxFullDisclosureView>(nullptr);
}

void TfrxFullDisclosureView::assignData(const TfrxCustomGraphicView& source)
{
    const auto& page = static_cast<const TfrxFullDisclosureView&>(source);
    // reading_ is not copied, so a copy never touches the signal. Rows not yet read stay at zero
    // in the copy, so copies belong after the last readPart.
    sampleCount_ = page.sampleCount_;
    samples_ = page.samples_;
    pulses_ = page.pulses_;
    sampleRate_ = page.sampleRate_;
    bits_ = page.bits_;
    minValue_ = page.minValue_;
    maxValue_ = page.maxValue_;
    startTime_ = page.startTime_;
    rowDuration_ = page.rowDuration_;
    rowCount_ = page.rowCount_;
    amplitudeScale_ = page.amplitudeScale_;
    timeOrigin_ = page.timeOrigin_;
    showPacemakerMarks = page.showPacemakerMarks;
}

std::string TfrxFullDisclosureView::serializeData() const
{
    DrawingDataWriter out;
    // This order is the format: deserializeData reads the same fields in the same sequence, and a
    // change here needs its twin there.
    out.integer(channelCount());
    out.integer(sampleCount_);
    for (const auto& lead : samples_)
        for (std::int16_t sample : lead)
            out.integer(sample);
    out.integer(static_cast<std::int64_t>(pulses_.size()));
    for (double pulse : pulses_)
        out.real(pulse);
    out.integer(sampleRate_);
    out.integer(bits_);
    for (double value : {minValue_, maxValue_, startTime_, rowDuration_})
        out.real(value);
    out.integer(rowCount_);
    out.real(amplitudeScale_);
    out.boolean(showPacemakerMarks);
    out.real(timeOrigin_);
    return out.bytes();
}

void TfrxFullDisclosureView::deserializeData()
{
    if (Persistidor.empty()) return;
    DrawingDataReader in(Persistidor);
    const int channels = static_cast<int>(in.integer(0, 16));
    const int count = static_cast<int>(in.integer(0, kMaxSamples));
    // The samples are checked against the text before memory is taken for them. The product is
    // formed as size_t because 16 channels of 144,000,000 samples exceed an int.
    in.require(static_cast<std::size_t>(channels) * count, 2);
    std::vector<std::vector<std::int16_t>> samples(in.ok() ? channels : 0,
                                                   std::vector<std::int16_t>(in.ok() ? count : 0));
    for (auto& lead : samples)
        for (std::int16_t& sample : lead)
            sample = in.sample();
    std::vector<double> pulses(in.count(2, kMaxPulses));
    for (double& pulse : pulses)
        pulse = in.real();
    const int rate = in.integer();
    const int bits = in.integer();
    double numbers[4];
    for (double& number : numbers)
        number = in.real();
    const int rows = static_cast<int>(in.integer(0, 10'000));
    const double scale = in.real();
    const bool marks = in.boolean();
    const double origin = in.real();
    // Everything up to here went into locals, so a text that breaks off halfway never leaves a mix
    // of old and new members.
    if (!in.ok()) {
        Traza::instancia()->imprimir("TfrxFullDisclosureView '" + name.toStdString() +
                                     "': datos de dibujo mal formados");
        // Without samples and pulses the page draws only its background and row times, using the
        // settings it already had.
        sampleCount_ = 0;
        samples_.clear();
        pulses_.clear();
        return;
    }
    sampleCount_ = count;
    samples_ = std::move(samples);
    pulses_ = std::move(pulses);
    sampleRate_ = rate;
    bits_ = bits;
    minValue_ = numbers[0];
    maxValue_ = numbers[1];
    startTime_ = numbers[2];
    rowDuration_ = numbers[3];
    rowCount_ = rows;
    amplitudeScale_ = scale;
    showPacemakerMarks = marks;
    timeOrigin_ = origin;
}
