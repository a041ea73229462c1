#pragma once
// An acquisition source: derived samples of the 13 leads (I, II, III, aVR,
// aVL, aVF, V1..V6, CM5), each value a signed 16-bit little-endian count,
// queued as bytes for the driver thread, with the pacemaker pulses and the
// electrodes' state beside them.

class Source {
public:
    virtual ~Source() = default;

    virtual int start() = 0;
    virtual int stop() = 0;
    // Bytes waiting.
    virtual int available() = 0;
    // Moves up to n waiting bytes into dst; how many.
    virtual int read(char* dst, int n) = 0;
    // The frame number of the oldest waiting pulse; -1 when none.
    virtual int nextPacemakerPulse() = 0;
    virtual void requestBaselineRestore() = 0;
    virtual bool isElectrodeOff(int lead) = 0;
    virtual int identify() = 0;
    virtual int getChannelCount() = 0;
    virtual int getSampleRate() = 0;
    // Bytes per value.
    virtual int getSampleSize() = 0;
    // Bits per value.
    virtual int getResolution() = 0;
    virtual double getMinValue() = 0;
    virtual double getMaxValue() = 0;
    // Set once the source failed; it stays failed.
    virtual bool hasError() = 0;
};
