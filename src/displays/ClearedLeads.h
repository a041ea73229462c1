#pragma once
// Which leads were cleared (zeroed before they reached the signal) over a
// stretch, so that a display labels a lead recorded flat as such instead of
// leaving a flat line to be read as a lead without activity. The owner
// decides how it knows and keeps the object alive while installed.

#include <QString>

class TSignal;

class IClearedLeads {
public:
    virtual ~IClearedLeads() = default;
    // Whether the channel was cleared over the samples fromSample <= s < toSample.
    virtual bool isCleared(int channel, int fromSample, int toSample) const = 0;
};

// The leads of a stored signal that hold nothing but zeros over the stretch asked: a lead the acquisition
// cleared is stored as exact zeros, which no connected electrode gives over a stretch. The signal is not owned.
class StoredClearedLeads final : public IClearedLeads {
public:
    explicit StoredClearedLeads(TSignal* signal) : signal_(signal) {}
    bool isCleared(int channel, int fromSample, int toSample) const override;

private:
    TSignal* signal_;
};

// The label of a cleared lead, in the user's language.
QString clearedLeadLabel(const QString& leadName);
