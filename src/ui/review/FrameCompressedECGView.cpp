/*
 * Shows one lead of the recording as a page of lines and lets the user choose the page's shape,
 * jump to a time and pick a beat. The constructor builds the tool bar, hands the study's signal,
 * beats and classes to the display, and only then connects the controls, whose values come from
 * the display itself. Each control's handler reads the data of the chosen list item and passes it
 * to the display. A beat picked in the display is stored first and then announced, so listeners
 * can ask the pane for its id. The display borrows the pacemaker adapter that the pane owns, which
 * fixes the order of destruction.
 */
#include "ui/review/FrameCompressedECGView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "classification/classes/RawFileBeatClassification.h"
#include "displays/CompressedEcgDisplay.h"
#include "platform/DateTime.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/common/ColorSet.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/review/PacemakerAdapter.h"

namespace {

constexpr const char* kUnit = "TFrameCompressedECGView";
// Compared with the channel's index in the signal, not with its position in the list.
constexpr int kCM5 = 12;
// Index into the study's risk factors, so the list needs at least 15 entries before it can be
// read.
constexpr int kPacemakerFactor = 14;

// A list of the values the user may pick, each item's value its data.
QComboBox* choices(const char* name, const QList<double>& values, int decimals, QWidget* parent)
{
    // The item's data stays a double whatever the text looks like, so handlers read currentData
    // and never parse the text, whose decimal separator varies.
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    const std::string separator = displayformat::decimalSeparator();
    for (double value : values)
        combo->addItem(QString::fromStdString(numberformat::formatFloat(value, decimals ? "0.0" : "0", separator)),
                       value);
    return combo;
}

// The list shows the value the page has, or nothing when it is none of the list's.
void showValue(QComboBox& combo, double value)
{
    // findData gives -1 for a value not listed, and index -1 clears the selection: a page of 7
    // lines leaves cbLines blank, one of 6 selects its second item.
    combo.setCurrentIndex(combo.findData(value));
}

QLabel* caption(const char* text, QWidget* parent)
{
    return new QLabel(text, parent);
}

}  // namespace

TFrameCompressedECGView::TFrameCompressedECGView(QWidget* owner, TErgoStudy* study)
    : TFrameStudyView(owner, study), showCM5(ergoDatabase && ergoDatabase->readConfigFlag("show/CM5"))
{
    setObjectName("TFrameCompressedECGView");
    cbChannel = new QComboBox(this);
    cbChannel->setObjectName("cbChannel");
    cbChannel->setMaxVisibleItems(16);
    edJumpToTime = new QLineEdit(this);
    edJumpToTime->setObjectName("edJumpToTime");
    // Hours and minutes; the first hour digit may be left out.
    edJumpToTime->setInputMask("09:99;_");
    edJumpToTime->setFixedWidth(edJumpToTime->fontMetrics().horizontalAdvance("00:00") + 16);
    btJumpToTime = new QPushButton("->", this);
    btJumpToTime->setObjectName("btJumpToTime");
    btJumpToTime->setFixedWidth(btJumpToTime->fontMetrics().horizontalAdvance("->") + 24);
    cbLines = choices("cbLines", {5, 6, 8, 10}, 0, this);
    cbSecsLine = choices("cbSecsLine", {10, 15, 20, 30}, 0, this);
    cbHeightFactor = choices("cbHeightFactor", {0.5, 1.0, 1.5, 2.0, 2.5}, 1, this);
    ecgDisplay = new TCompressedEcgDisplay(this);
    ecgDisplay->setObjectName("ecgDisplay");

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 2, 4, 2);
    const std::pair<const char*, QWidget*> row[] = {{"Ver canal", cbChannel},   {"Ir a horario (hh:mm)", edJumpToTime},
                                                    {nullptr, btJumpToTime},    {"Líneas", cbLines},
                                                    {"Segs/línea", cbSecsLine}, {"Factor de amplitud", cbHeightFactor}};
    for (const auto& [text, control] : row) {
        if (text) {
            tools->addSpacing(8);
            tools->addWidget(caption(text, this));
        }
        tools->addWidget(control);
    }
    tools->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(tools);
    layout->addWidget(ecgDisplay, 1);
    // Runs while cbChannel is still empty, so the recording's own channel names do not pass
    // through the translation.
    translateWidgets(this);

    // Every lead listed but CM5 unless asked for, so each item names its channel.
    TSignal* signal = study->getSignal();
    const int channels = signal ? signal->getChannelCount() : 0;
    for (int channel = 0; channel < channels; ++channel) {
        // All channels start hidden, the skipped one too; cbChannelChange then shows the chosen
        // one.
        ecgDisplay->setVisibleChannel(channel, false);
        if (channel == kCM5 && !showCM5) continue;
        // The index travels as item data because a skipped channel shifts the positions: with CM5
        // left out, item 12 is channel 13.
        cbChannel->addItem(QString::fromUtf8(signal->getChannel(channel)->getName()), channel);
    }
    // Colours first: each one redraws, which costs nothing before the recording is there.
    applyColours();
    ecgDisplay->setSignal(signal);
    ecgDisplay->setBeatList(study->getBeatList());
    ecgDisplay->setBeatClassification(study->getBeatClassification());
    // Visibility is settled before the display receives the adapter, so its first marks already
    // follow the risk factor.
    pacemaker_ = std::make_unique<TPacemakerAdapter>(study);
    pacemaker_->setVisible(pacemakerMarksShown());
    ecgDisplay->setPacemakerPulses(pacemaker_.get());
    ecgDisplay->setMode(1);
    // Setting the index in code does not emit activated, so the handler is called by hand. A study
    // without a signal has an empty list and skips this.
    if (cbChannel->count() > 0) {
        cbChannel->setCurrentIndex(0);
        cbChannelChange();
    }
    showValue(*cbLines, ecgDisplay->lineCount());
    showValue(*cbSecsLine, ecgDisplay->lineLength());
    // Channel 0 can speak for all of them, since cbHeightFactorChange gives every channel the same
    // factor.
    showValue(*cbHeightFactor, ecgDisplay->getChannelHeight(0));

    // Wraps a handler so that it runs inside runCommand under its own name. The lambda keeps only
    // the name's pointer, so pass string literals, and it ignores whatever arguments the signal
    // carries.
    const auto on = [this](const char* name, void (TFrameCompressedECGView::*handler)()) {
        return [this, name, handler] { runCommand(kUnit, name, [&] { (this->*handler)(); }); };
    };
    connect(cbChannel, &QComboBox::activated, this, on("cbChannelChange", &TFrameCompressedECGView::cbChannelChange));
    connect(cbLines, &QComboBox::activated, this, on("cbLinesChange", &TFrameCompressedECGView::cbLinesChange));
    connect(cbSecsLine, &QComboBox::activated, this,
            on("cbSecsLineChange", &TFrameCompressedECGView::cbSecsLineChange));
    connect(cbHeightFactor, &QComboBox::activated, this,
            on("cbHeightFactorChange", &TFrameCompressedECGView::cbHeightFactorChange));
    connect(btJumpToTime, &QPushButton::clicked, this,
            on("btJumpToTimeClick", &TFrameCompressedECGView::btJumpToTimeClick));
    // Enter in the edit jumps, as the default button would, whatever the mask holds.
    edJumpToTime->installEventFilter(this);
    connect(ecgDisplay, &TCompressedEcgDisplay::selectBeat, this,
            on("ecgDisplaySelectBeat", &TFrameCompressedECGView::ecgDisplaySelectBeat));
}

bool TFrameCompressedECGView::eventFilter(QObject* watched, QEvent* event)
{
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    // Return is the main key and Enter the keypad's; anything else goes on to the base class.
    if (watched != edJumpToTime || !key || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return TFrameStudyView::eventFilter(watched, event);
    runCommand(kUnit, "btJumpToTimeClick", [this] { btJumpToTimeClick(); });
    // Consuming the key keeps the line edit from handling it as well.
    return true;
}

TFrameCompressedECGView::~TFrameCompressedECGView()
{
    // Members go before the base class deletes the child widgets, so pacemaker_ dies while the
    // display still lives; the display must drop its pointer here.
    ecgDisplay->setPacemakerPulses(nullptr);
}

bool TFrameCompressedECGView::pacemakerMarksShown() const
{
    // Only a list that holds the pacemaker's entry decides; a shorter one is no list.
    const std::vector<RiskFactorData>& factors = study->getRiskFactors();
    return static_cast<int>(factors.size()) > kPacemakerFactor &&
           factors[kPacemakerFactor].state == RiskFactorData::YES;
}

void TFrameCompressedECGView::applyColours()
{
    // Without a database or the configured group the display keeps the colours it already has.
    if (!ergoDatabase) return;
    Ergo::EcgColorData* group = ergoDatabase->getColorGroup(ergoDatabase->readConfig("colorGroup/name").c_str());
    if (!group) return;
    for (const StringList* list : {&group->colorBase, &group->colorPoint, &group->colorClass})
        applyColorList(*list, {[this](std::string_view name, TColor c) { ecgDisplay->setColorCode(name, c); }});
}

void TFrameCompressedECGView::updateView()
{
    // Asked again at each refresh, because the risk factor may have been edited since the last
    // one.
    pacemaker_->setVisible(pacemakerMarksShown());
    ecgDisplay->updateGraphic();
}

void TFrameCompressedECGView::cbChannelChange()
{
    // The item's data is the channel index; its list position may differ.
    const int chosen = cbChannel->currentData().toInt();
    const int channels = study->getSignal() ? study->getSignal()->getChannelCount() : 0;
    for (int channel = 0; channel < channels; ++channel)
        ecgDisplay->setVisibleChannel(channel, channel == chosen);
}

void TFrameCompressedECGView::cbLinesChange()
{
    ecgDisplay->setLineCount(cbLines->currentData().toInt());
}

void TFrameCompressedECGView::cbSecsLineChange()
{
    ecgDisplay->setLineLength(cbSecsLine->currentData().toDouble());
}

void TFrameCompressedECGView::cbHeightFactorChange()
{
    const double factor = cbHeightFactor->currentData().toDouble();
    // With no item selected the data reads as 0 and is refused here; the negated test would also
    // refuse a NaN. The listed factors, 0.5 to 2.5, all pass.
    if (!(factor > 0 && factor < 10)) return;
    // Covers every channel flag of the display, not just the recording's channels, so switching
    // lead keeps the amplitude.
    for (int channel = 0; channel < DisplayControl::channelFlags; ++channel)
        ecgDisplay->setChannelHeight(channel, factor);
    ecgDisplay->updateGraphic();
}

void TFrameCompressedECGView::btJumpToTimeClick()
{
    const std::optional<int> seconds = displayformat::parseTimeOfDay(edJumpToTime->text());
    if (!seconds) {
        notifier().showMessage(translated("La hora ingresada no es válida"), MessageType::Error, MessageButtons::Ok);
        edJumpToTime->setFocus();
        return;
    }
    // Without a signal the length is 0, so even 00:00 is refused below.
    const double length = study->getSignal() ? study->getSignal()->getDuration() : 0.0;
    // The end itself is already too late: in a recording of 5400 seconds, 5399 is accepted and
    // 5400 is not.
    if (*seconds >= length) {
        notifier().showMessage(
            QString::fromStdString(translated("La hora %1 está después del final del registro, "
                                              "que dura %2."))
                .arg(edJumpToTime->text(), QString::fromStdString(timeOfDayText(displayformat::secondsToDays(length))))
                .toStdString(),
            MessageType::Error, MessageButtons::Ok);
        edJumpToTime->setFocus();
        return;
    }
    ecgDisplay->setStartTime(*seconds);
}

void TFrameCompressedECGView::ecgDisplaySelectBeat()
{
    // Stored before the signal goes out, since a listener reads it through selectedBeatId().
    selectedBeatId_ = ecgDisplay->selectedBeatId();
    emit selectBeat();
}
