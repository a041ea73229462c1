#pragma once
// A whole recording page by page in full disclosure: the signal cut into
// lines of a fixed number of seconds, a page of lines one under the other,
// every line carrying each visible lead in its own band. Columns inside valid
// beats take the colour of the beat's class and the rest a weaker colour, so
// that the rhythm of a whole test can be scanned at a glance. Pacemaker
// pulses are marked, the selected beat is highlighted, and every line is
// labelled with its own clock time. The scroll bar counts whole lines. In
// mode 1 a click selects the beat under it and the arrows move the selection.
//
// The owner hands it a signal, a beat list, a classification and the pulses,
// none of them owned. Every setter marks the picture out of date unless said
// otherwise. Main thread only.

#include <array>
#include <string_view>

#include "displays/ColorTable.h"
#include "displays/DisplayControl.h"
#include "displays/PacemakerPulses.h"
#include "platform/DateTime.h"

class QScrollBar;
class TBeat;
class TBeatClassification;
class TBeatList;
class TSignal;

class TCompressedEcgDisplay : public DisplayControl {
    Q_OBJECT

public:
    using IPacemakerPulses = ::IPacemakerPulses;

    static constexpr int scrollBarWidth = 20;
    static constexpr double minLineLength = 10.0;

    // A beat's place on the page: columns left and right, rows top and
    // bottom. A beat that runs over a line's end has right < left and
    // bottom a line lower.
    struct Section {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool empty = true;
        bool wraps() const { return right < left; }
    };

    explicit TCompressedEcgDisplay(QWidget* parent = nullptr);
    ~TCompressedEcgDisplay() override;

    // Brings the page back to the recording's start.
    void setSignal(TSignal* signal);
    void setBeatList(TBeatList* beatList);
    void setBeatClassification(TBeatClassification* classification);
    void setPacemakerPulses(IPacemakerPulses* pulses);

    int selectedBeatId() const { return selectedBeatId_; }
    int mode() const { return mode_; }
    // 0: clicks only take the focus; 1: a click selects a beat. Stored without redrawing.
    void setMode(int mode) { mode_ = mode; }
    double startTime() const { return startTime_; }
    // Seconds at the start of the first line, never before the recording nor
    // later than its last page, as the scroll bar's end (a page past the end
    // would be blank); a time that is not finite is ignored.
    void setStartTime(double seconds);
    double lineLength() const { return lineLength_; }
    // 10 s or more; a page that was scrolled goes back to its start.
    void setLineLength(double seconds);
    int lineCount() const { return lineCount_; }
    // More than 0; a page that was scrolled goes back to its start.
    void setLineCount(int count);
    int scrollMaximum() const;

    // Channels outside 0..15 read as hidden and are never set.
    bool getVisibleChannel(int channel) const;
    void setVisibleChannel(int channel, bool visible);
    int getVisibleChannelCount() const;
    // The amplitude factor: the converter's range spans factor × band pixels.
    double getChannelHeight(int channel) const;
    // Finite factors only; stored without redrawing, the owner redraws.
    void setChannelHeight(int channel, double height);
    void setSignalStart(TDateTime start);
    void setColorCode(std::string_view name, TColor colour);

    void changed();
    void updateScroll();
    void selectionChanged();
    // The scroll bar moved to a line: the page starts there.
    void scrollOnChange(int position);

    // The beat's place on the picture.
    Section section2graphic(const TBeat& beat) const;

signals:
    void selectBeat(TCompressedEcgDisplay* sender);

protected:
    void drawContents(QPainter& painter, QSize size, double dotsPerInch) override;
    QSize pictureSizeFor(QSize controlSize) const override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Drawing;

    bool beatMode() const { return mode_ == 1 && beatList_ != nullptr; }
    double duration() const;
    double pageTime() const { return lineCount_ * lineLength_; }
    // Pixels per line of a page of a height; below 1 the page has no room for traces.
    int lineHeightFor(int pageHeight) const;
    // The beat's place on a page of a size.
    Section sectionIn(const TBeat& beat, QSize page) const;
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void select(const TBeat& beat);
    void selectNeighbour(bool forward);
    void selectLineNeighbour(bool down);
    void changeLineLength(double seconds);

    TSignal* signal_ = nullptr;
    TBeatList* beatList_ = nullptr;
    TBeatClassification* classification_ = nullptr;
    IPacemakerPulses* pacemakerPulses_ = nullptr;
    int selectedBeatId_ = -1;
    double startTime_ = 0.0;
    double lineLength_ = 10.0;
    int lineCount_ = 10;
    std::array<bool, channelFlags> visibleChannels_;
    std::array<double, channelFlags> channelHeights_;
    QScrollBar* scrollBar_;
    int mode_ = 0;
    TDateTime signalStart_ = 0;
    displays::ColorTable colors_;
};
