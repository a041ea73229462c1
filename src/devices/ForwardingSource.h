#pragma once
// A source that hands every call on to another one: the base of the sources that stand between a source and the
// driver to weigh or hold back what passes, each overriding only the calls it has a say in.

#include "devices/Source.h"

class ForwardingSource : public Source {
public:
    // The source is not owned.
    explicit ForwardingSource(Source& source) : source_(source) {}

    int start() override { return source_.start(); }
    int stop() override { return source_.stop(); }
    int available() override { return source_.available(); }
    int read(char* dst, int n) override { return source_.read(dst, n); }
    int nextPacemakerPulse() override { return source_.nextPacemakerPulse(); }
    void requestBaselineRestore() override { source_.requestBaselineRestore(); }
    bool isElectrodeOff(int lead) override { return source_.isElectrodeOff(lead); }
    int identify() override { return source_.identify(); }
    int getChannelCount() override { return source_.getChannelCount(); }
    int getSampleRate() override { return source_.getSampleRate(); }
    int getSampleSize() override { return source_.getSampleSize(); }
    int getResolution() override { return source_.getResolution(); }
    double getMinValue() override { return source_.getMinValue(); }
    double getMaxValue() override { return source_.getMaxValue(); }
    bool hasError() override { return source_.hasError(); }

protected:
    Source& source() const { return source_; }
    // The bytes of one sample of every lead.
    int sampleBytes() const { return source_.getChannelCount() * source_.getSampleSize(); }

private:
    Source& source_;
};
