/*
 * Fills a tree widget with the measurements of one beat, read from the study's beat list and
 * formatted with translated captions and the user's decimal separator. Picks and refreshes do not
 * touch the tree themselves: they post one rebuild to the event loop, and a flag keeps further
 * requests from posting a second. The rebuild reads the beat afresh by its id, writes the lines of
 * the beat under a root node and adds a subtree for each lead. The size hint formats sample lines
 * with the same helpers and tables, so the width follows the text shown.
 */
#include "ui/review/FrameDataView.h"

#include <QHeaderView>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/DateTime.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "signal/beats/Beat.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/common/ShownTypeLabel.h"
#include "ui/common/WidgetTranslation.h"

namespace {

// Compared with the channel's position in the signal, counted from 0, and not with its name.
constexpr int kCM5 = 12;
// Columns for getBeatValue(); both RR values are shown in seconds.
constexpr int kRR = 0;
constexpr int kMeanRR = 1;
constexpr int kHeartRate = 2;

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const std::string& text)
{
    return new QTreeWidgetItem(parent, QStringList{QString::fromStdString(text)});
}

std::string number(double value, const char* pattern)
{
    return numberformat::formatFloat(value, pattern, displayformat::decimalSeparator());
}

std::string typeLine(const std::string& label)
{
    return translated("Tipo= ") + label;
}

// The pattern is a temporary string that lives until the whole call has returned, so its c_str()
// is valid while number() runs.
std::string secondsText(double value)
{
    return number(value, ("0.00 '" + translated("seg.") + "'").c_str());
}

// A lead's measurements in millimetres at 10 mm/mV, and in seconds.
const std::pair<int, const char*> kMillimetreLines[] = {{TBeat::stLevelColumn, "Desnivel ST= "},
                                                        {TBeat::stSlopeColumn, "Pendiente ST= "},
                                                        {TBeat::qrsAmplitudeColumn, "Amplitud QRS= "}};
// The order here is the order of the lines in the tree. sizeHint() walks the same tables, so an
// entry added here is measured too.
const std::pair<int, const char*> kSecondLines[] = {
    {TBeat::qrsWidthColumn, "Ancho QRS= "}, {TBeat::prColumn, "Intervalo PR= "}, {TBeat::qtColumn, "Intervalo QT= "}};
// Has no column of its own: addLead() derives the value from QT and RR.
constexpr const char* kQtcLine = "Intervalo QTc= ";

std::string millimetreLine(int column, const char* text, double millimetres)
{
    // The slope is a change per second and takes its own unit; the other columns are plain
    // millimetres.
    const std::string unit = column == TBeat::stSlopeColumn ? translated("mm/seg") : "mm";
    return translated(text) + number(millimetres, ("0.0 '" + unit + "'").c_str());
}

}  // namespace

// showCM5 is read once, so a later change of the setting does not reach an existing pane. The
// first rebuild() runs directly, not through the queue.
TFrameDataView::TFrameDataView(QWidget* owner, TErgoStudy* study)
    : TFrameStudyView(owner, study), showCM5(ergoDatabase && ergoDatabase->readConfigFlag("show/CM5"))
{
    setObjectName("TFrameDataView");
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    treeData = new QTreeWidget(this);
    treeData->setObjectName("treeData");
    treeData->setHeaderHidden(true);
    treeData->setRootIsDecorated(false);
    treeData->setIndentation(19);
    treeData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A narrow pane scrolls sideways rather than cutting the values off.
    treeData->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The tree has one column, which is also the last section; stretching it would override
    // ResizeToContents and the sideways scrolling would be lost.
    treeData->header()->setStretchLastSection(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(treeData, 1);
    translateWidgets(this);
    rebuild();
}

QSize TFrameDataView::sizeHint() const
{
    // The longest line of each depth beside the vertical scroll bar: a lead's, two levels in, with the
    // widest digits; the beat's type, one level in, with any label the classification can give.
    const QFontMetrics metrics = treeData->fontMetrics();
    // The root is not decorated and counts as depth 0, so a lead's line at depth 2 starts 2 * 19 =
    // 38 pixels in.
    const auto lineWidth = [&](int depth, const std::string& text) {
        return depth * treeData->indentation() + metrics.horizontalAdvance(QString::fromStdString(text));
    };
    int longest = lineWidth(2, translated(kQtcLine) + secondsText(8.88));
    for (const auto& [column, text] : kSecondLines)
        longest = std::max(longest, lineWidth(2, translated(text) + secondsText(8.88)));
    for (const auto& [column, text] : kMillimetreLines)
        longest = std::max(longest, lineWidth(2, millimetreLine(column, text, -88.8)));
    longest = std::max(longest, lineWidth(1, typeLine(translated("No clasificado"))));
    if (TBeatClassification* classification = study->getBeatClassification())
        for (int i = 0; classification->getLabel(i) != nullptr; ++i)
            longest = std::max(longest, lineWidth(1, typeLine(shownTypeLabel(classification->getLabel(i)))));
    // The style's margin on both sides of the text, and 8 pixels to spare.
    const int cell = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, treeData) + 8;
    const int width = longest + cell + 2 * treeData->frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, treeData);
    return {width, TFrameStudyView::sizeHint().height()};
}

// The id changes at once and the tree follows later, so beatId() can briefly name a beat that is
// not drawn yet.
void TFrameDataView::setBeat(int beatId)
{
    if (beatId == beatId_) return;
    beatId_ = beatId;
    updateView();
}

void TFrameDataView::updateView()
{
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // With this pane as the receiver, Qt drops the pending call if the pane is destroyed first.
    QMetaObject::invokeMethod(this, &TFrameDataView::rebuild, Qt::QueuedConnection);
}

void TFrameDataView::rebuild()
{
    // Cleared before the work, so a request that arrives from here on queues a new rebuild.
    rebuildQueued_ = false;
    treeData->setUpdatesEnabled(false);
    treeData->clear();
    TBeat beat;
    if (study->getBeatList() && study->getBeatList()->getBeat(beatId_, beat)) {
        auto* root = new QTreeWidgetItem(
            treeData, QStringList{QString::fromStdString(translated("Latido  [id=") + std::to_string(beatId_) + "]")});
        if (beat.isValid()) {
            TBeatClassification* classification = study->getBeatClassification();
            // A class id of 0 or below, or a missing classification, gives null and the beat is
            // shown as unclassified.
            TBeatClass* beatClass =
                beat.getClassId() > 0 && classification ? classification->getClass(beat.getClassId()) : nullptr;
            addNode(root, typeLine(beatClass ? shownTypeLabel(beatClass->getLabel()) : translated("No clasificado")));
        } else {
            // A false beat still gets the time, interval and lead lines below.
            addNode(root, translated("Falso latido"));
        }
        addNode(root, translated("Hora= ") + timeOfDayText(displayformat::secondsToDays(beat.getTime())));
        const double rr = beat.getBeatValue(kRR);
        addNode(root, "RR= " + secondsText(rr));
        addNode(root, translated("RR prom.= ") + secondsText(beat.getBeatValue(kMeanRR)));
        addNode(root, translated("FC= ") + number(beat.getBeatValue(kHeartRate), "0 'bpm'"));
        TSignal* signal = beat.getSignal();
        // Without a signal there are no leads to list, and neither getGain() nor addLead() is
        // reached.
        const int channels = signal ? signal->getChannelCount() : 0;
        for (int lead = 0; lead < channels; ++lead) {
            if (lead == kCM5 && !showCM5) continue;
            addLead(root, beat, lead, signal->getGain());
        }
    }
    treeData->expandAll();
    treeData->scrollToTop();
    treeData->setUpdatesEnabled(true);
}

// The beat must have a signal and lead must be one of its channels, which the loop in rebuild()
// ensures.
void TFrameDataView::addLead(QTreeWidgetItem* root, const TBeat& beat, int lead, double gain) const
{
    auto* node = addNode(root, "[ " + std::string(beat.getSignal()->getChannel(lead)->getName()) + " ]");
    const auto has = [&](int column) { return beat.hasLeadValue(lead, column); };
    const auto value = [&](int column) { return beat.getLeadValue(lead, column); };
    if (has(TBeat::qWaveColumn) && has(TBeat::rWaveColumn) && has(TBeat::sWaveColumn)) {
        addNode(node, translated("QRS presente"));
    } else {
        const std::pair<int, const char*> waves[] = {{TBeat::qWaveColumn, "Onda Q ausente"},
                                                     {TBeat::rWaveColumn, "Onda R ausente"},
                                                     {TBeat::sWaveColumn, "Onda S ausente"}};
        for (const auto& [column, text] : waves)
            if (!has(column)) addNode(node, translated(text));
    }
    // Stored value times gain gives millivolts, and 10 mm/mV gives millimetres: -40 at a gain of
    // 0.005 is -0.2 mV, shown as -2.0 mm.
    for (const auto& [column, text] : kMillimetreLines)
        if (has(column)) addNode(node, millimetreLine(column, text, value(column) * gain * 10));
    for (const auto& [column, text] : kSecondLines)
        if (has(column)) addNode(node, translated(text) + secondsText(value(column)));
    // Bazett's correction, QT over the square root of RR: 0.36 s at an RR of 0.81 s gives 0.36 /
    // 0.9 = 0.40 s. An RR of 0 or less gets no line, as the division would have no meaning.
    const double rr = beat.getBeatValue(kRR);
    if (has(TBeat::qtColumn) && rr > 0)
        addNode(node, translated(kQtcLine) + secondsText(value(TBeat::qtColumn) / std::sqrt(rr)));
}
