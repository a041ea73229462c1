#include "ui/session/SessionAveragesPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "platform/NumberFormat.h"
#include "platform/qt/DisplayFormat.h"
#include "session/ErgoManager.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/results/Trend.h"
#include "storage/EcgHeader.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/PaintBox.h"
#include "ui/common/UpDown.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/session/AverageCell.h"
#include "ui/session/SessionSettings.h"
#include "ui/session/SessionWidgets.h"

using namespace sessionwidgets;

namespace {

// The failures of the pages' commands are traced as the window's.
constexpr const char* kUnit = "TFormSession";
constexpr double kAverageGridInterval = 5.0;
// Where the stored averaged beat's segment starts in a stage of the averages (1.5 s into its window).
constexpr int kReferenceBeatStart = 1500;

}  // namespace

struct SessionAveragesPanel::CaliperNames {
    const char* reset;
    const char* baseline;
    const char* baselineText;
    const char* st;
    const char* j;
    const char* iso;
    const char* jPlus80;
};

// The averaged-beat calipers as both pages show them: a reset, the baseline, ST, J and ISO up-downs
// (-999..999) beside their labels, and the J+80 label.
SessionAveragesPanel::Calipers SessionAveragesPanel::buildCalipers(QWidget* parent, QGridLayout* grid,
                                                                   const CaliperNames& names)
{
    const Calipers controls{new UpDown(parent, names.baseline, -999, 999), new UpDown(parent, names.st, -999, 999),
                            new UpDown(parent, names.j, -999, 999),        new UpDown(parent, names.iso, -999, 999),
                            button(parent, names.reset, "RESET"),          label(parent, names.jPlus80, "J+80")};
    grid->addWidget(controls.reset, 0, 0, 1, 2);
    const std::pair<UpDown*, const char*> rows[] = {
        {controls.baseline, names.baselineText}, {controls.st, "ST"}, {controls.j, "J"}, {controls.iso, "ISO"}};
    int row = 1;
    for (const auto& [upDown, text] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(text), parent), row, 0);
        grid->addWidget(upDown, row++, 1);
    }
    grid->addWidget(controls.jLabel, row, 0, 1, 2);
    return controls;
}

SessionAveragesPanel::SessionAveragesPanel(QWidget* parent) : QObject(parent)
{
    buildGridPage(parent);
    buildCursorsPage(parent);
    connectHandlers();
}

void SessionAveragesPanel::buildGridPage(QWidget* parent)
{
    tabSheetAverages = named(new QWidget(parent), "tabSheetAverages");
    auto* page = new QHBoxLayout(tabSheetAverages);
    pbAverageBeatGrid = new PaintBox(tabSheetAverages, "pbAverageBeatGrid");
    page->addWidget(pbAverageBeatGrid, 1);
    pnCursors = panel(tabSheetAverages, "pnCursors");
    gridCalipers_ = buildCalipers(
        pnCursors, new QGridLayout(pnCursors),
        {"btAverageReset2", "udBaseline", "Línea de base", "udCaliperST2", "udCaliperJ2", "udCaliperIso2", "lbJMas"});
    page->addWidget(pnCursors);
}

void SessionAveragesPanel::buildCursorsPage(QWidget* parent)
{
    tsAverage = named(new QWidget(parent), "tsAverage");
    // The averaged beat is the operator's only large one during the test: it takes the page's width, and the ST
    // list of every lead runs under it.
    auto* page = new QVBoxLayout(tsAverage);
    auto* top = new QHBoxLayout;
    auto* panel7 = panel(tsAverage, "Panel7");
    auto* beat = new QHBoxLayout(panel7);
    pbAverageBeat = new PaintBox(panel7, "pbAverageBeat");
    beat->addWidget(pbAverageBeat, 1);
    auto* panel6 = panel(panel7, "Panel6");
    auto* calipers = new QGridLayout(panel6);
    cursorsCalipers_ = buildCalipers(
        panel6, calipers,
        {"btAverageReset", "UpDown1", "Línea Base", "udCaliperST", "udCaliperJ", "udCaliperIso", "lbJInc"});
    comboAverageChannel = combo(panel6, "comboAverageChannel");
    calipers->addWidget(comboAverageChannel, calipers->rowCount(), 0, 1, 2);
    beat->addWidget(panel6);
    top->addWidget(panel7, 1);

    auto* side = new QVBoxLayout;
    GroupBox1 = named(new QGroupBox("Configuración de sonido", tsAverage), "GroupBox1");
    auto* sound = new QGridLayout(GroupBox1);
    TrackBar1 = named(new QSlider(Qt::Horizontal, GroupBox1), "TrackBar1");
    TrackBar1->setRange(36, 20000);
    TrackBar1->setValue(2000);
    TrackBar2 = named(new QSlider(Qt::Horizontal, GroupBox1), "TrackBar2");
    TrackBar2->setRange(0, 100);
    TrackBar2->setValue(45);
    sound->addWidget(label(GroupBox1, "Label15", "Frecuencia (Hertz)"), 0, 0);
    sound->addWidget(TrackBar1, 0, 1);
    sound->addWidget(label(GroupBox1, "Label16", "Duración (mseg)"), 1, 0);
    sound->addWidget(TrackBar2, 1, 1);
    GroupBox1->hide();
    side->addWidget(GroupBox1);
    side->addStretch(1);
    Button1 = button(tsAverage, "Button1", "Ver promedio");
    side->addWidget(Button1);
    top->addLayout(side);
    page->addLayout(top, 1);

    lvST = named(new QTreeWidget(tsAverage), "lvST");
    lvST->setRootIsDecorated(false);
    lvST->setHeaderLabels({"Canal", "ST"});
    lvST->header()->setStretchLastSection(false);
    lvST->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvST->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    lvST->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(lvST, 0, Qt::AlignLeft);
}

void SessionAveragesPanel::connectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, &SessionAveragesPanel::showAverageClicked);
    connect(pbAverageBeat, &PaintBox::resized, this,
            [this] { runCommand(kUnit, "pbAverageBeatPaint", [this] { drawAverageBeat(); }); });
    connect(pbAverageBeatGrid, &PaintBox::resized, this,
            [this] { runCommand(kUnit, "pbAverageBeatGridPaint", [this] { rebuildAverageGrid(); }); });
    connect(comboAverageChannel, &QComboBox::currentIndexChanged, this, [this](int lead) {
        runCommand(kUnit, "comboAverageChannelChange", [this, lead] {
            pbAverageBeat->setTag(lead);
            drawAverageBeat();
        });
    });
    using Getter = int (TErgoManager::*)() const;
    using Setter = void (TErgoManager::*)(int);
    for (const Calipers* page : {&cursorsCalipers_, &gridCalipers_}) {
        const std::tuple<UpDown*, const char*, Getter, Setter> calipers[] = {
            {page->iso, "udCaliperIsoClick", &TErgoManager::getIsoOffset, &TErgoManager::setIsoOffset},
            {page->j, "udCaliperJClick", &TErgoManager::getJOffset, &TErgoManager::setJOffset},
            {page->st, "udCaliperSTClick", &TErgoManager::getSTOffset, &TErgoManager::setSTOffset}};
        for (const auto& [upDown, operation, get, set] : calipers)
            connect(upDown, &UpDown::clicked, this,
                    [this, operation = operation, get = get, set = set](UpDown*, bool up) {
                        runCommand(kUnit, operation, [&] {
                            if (!manager_) return;
                            (manager_->*set)((manager_->*get)() + (up ? 1 : -1));
                            redrawAverages();
                        });
                    });
        connect(page->baseline, &UpDown::clicked, this, [this](UpDown*, bool up) {
            runCommand(kUnit, "UpDown1Click", [&] {
                baselineOffset_ += up ? 1 : -1;
                redrawAverages();
            });
        });
        connect(page->reset, &QPushButton::clicked, this, [this] {
            runCommand(kUnit, "btAverageResetClick", [this] {
                if (!manager_) return;
                manager_->getBeatAverager()->reset();
                redrawAverages();
            });
        });
    }
}

void SessionAveragesPanel::showStudy(TErgoStudy& study, int leadCount)
{
    study_ = &study;
    leadCount_ = leadCount;
    const QSignalBlocker quiet(comboAverageChannel);
    for (int lead = 0; lead < leadCount; ++lead)
        comboAverageChannel->addItem(kStudyLeadNames[lead]);
    comboAverageChannel->setCurrentIndex(0);
}

void SessionAveragesPanel::showManager(TErgoManager* manager)
{
    manager_ = manager;
    if (!manager) return;
    gridCalipers_.iso->setPosition(manager->getIsoOffset());
    gridCalipers_.j->setPosition(manager->getJOffset());
    gridCalipers_.st->setPosition(manager->getSTOffset());
    if (manager->isAutomaticST()) {
        pnCursors->hide();
        for (UpDown* u : {cursorsCalipers_.iso, cursorsCalipers_.j, cursorsCalipers_.st})
            u->setEnabled(false);
    }
}

void SessionAveragesPanel::setStageNumber(int number)
{
    stageNumber_ = number;
}

int SessionAveragesPanel::toneFrequency() const
{
    return TrackBar1->value();
}

int SessionAveragesPanel::toneDuration() const
{
    return TrackBar2->value();
}

void SessionAveragesPanel::newBeat()
{
    drawAverageBeat();
    if (tabSheetAverages->isVisible() && manager_) drawAverageGrid(manager_->getTime());
}

void SessionAveragesPanel::drawAverageBeat()
{
    if (pbAverageBeat->size().isEmpty()) return;
    QImage image(pbAverageBeat->size(), QImage::Format_RGB32);
    image.fill(pbAverageBeat->palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setFont(pbAverageBeat->font());
    drawAverageCell(pbAverageBeat->tag(), painter, image.rect(), true);
    painter.end();
    pbAverageBeat->setPicture(std::move(image));
}

void SessionAveragesPanel::drawAverageGrid(double recordingTime)
{
    // Asked for after every beat: the grid of 13 cells is drawn again at most once per 5 s of recording.
    if (recordingTime <= lastAverageGridTime_ + kAverageGridInterval) return;
    lastAverageGridTime_ = recordingTime;
    rebuildAverageGrid();
}

void SessionAveragesPanel::rebuildAverageGrid()
{
    const QSize size = pbAverageBeatGrid->size();
    if (size.isEmpty()) return;
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paintAverageGrid(painter, size);
    painter.end();
    pbAverageBeatGrid->setPicture(std::move(image));
}

void SessionAveragesPanel::paintAverageGrid(QPainter& painter, QSize size)
{
    const QColor boxColour = pbAverageBeatGrid->palette().color(QPalette::Window);
    painter.fillRect(QRect(QPoint(0, 0), size), boxColour);
    painter.setFont(pbAverageBeatGrid->font());
    const int columns = leadCount_ > SessionSettings::kCM5 ? 7 : 6;
    const int cellWidth = size.width() / columns;
    const int cellHeight = size.height() / 2;
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < 2; ++row)
            if (const int lead = row + 2 * column; lead < SessionSettings::kLeadCount)
                drawAverageCell(lead, painter, QRect(column * cellWidth, row * cellHeight, cellWidth, cellHeight),
                                true);
    for (int column = 1; column < columns; ++column)
        painter.fillRect(column * cellWidth - 1, 0, 2, size.height(), boxColour);
    painter.fillRect(0, cellHeight - 1, size.width(), 2, boxColour);
}

void SessionAveragesPanel::redrawAverages()
{
    drawAverageBeat();
    // The operator's own change shows at once, outside the grid's limit for beats.
    if (tabSheetAverages->isVisible()) rebuildAverageGrid();
}

void SessionAveragesPanel::drawAverageCell(int lead, QPainter& painter, const QRect& rect, bool setJLabel)
{
    if (!manager_ || !study_) return;
    TBeatAverager* averager = manager_->getBeatAverager();
    TSignal* signal = study_->getSignal();
    TSignal* averages = study_->getAverages();
    AverageCell cell;
    cell.rect = rect;
    cell.segmentLength = averager->getSegmentLength();
    cell.fiducialIndex = averager->getFiducialIndex();
    // The zero line starts in the middle of each cell. Fixed from the first cell drawn, it would follow the size a
    // box has before its page is first shown, and sit near the top of the cell the operator sees.
    cell.baselineOffset = (rect.height() - 10) / 2 + baselineOffset_;
    cell.range = signal->getMaxValue() - signal->getMinValue();
    cell.bits = averages ? averages->getBits() : signal->getBits();
    if (lead < averager->getChannelCount()) {
        const VectorPropio segment = averager->getAverageSegment(lead);
        cell.segment.assign(segment.getData(), segment.getData() + segment.getCount());
    }
    if (stageNumber_ > 1 && averages && lead < averages->getChannelCount()) {
        cell.reference.resize(static_cast<std::size_t>(std::max(cell.segmentLength, 0)));
        averages->getChannel(lead)->getSamples(kReferenceBeatStart, cell.segmentLength, cell.reference.data());
    }
    if (!manager_->isAutomaticST()) {
        cell.calipers = {manager_->getIsoOffset(), manager_->getJOffset(), manager_->getSTOffset()};
        if (setJLabel) {
            const QString jText = QString::asprintf("J+%i", manager_->getSTDelay());
            gridCalipers_.jLabel->setText(jText);
            cursorsCalipers_.jLabel->setText(jText);
        }
    }
    if (lead < signal->getChannelCount()) cell.leadName = QString::fromUtf8(signal->getChannel(lead)->getName());
    if (const TTrend& st = study_->getResultSet()->stLevelTrend(lead); st.getCount() > 0)
        cell.stLevel = st.getValue(st.getCount() - 1);
    cell.draw(painter, displayformat::decimalSeparator());
}

void SessionAveragesPanel::updateSTList()
{
    if (!manager_ || !study_) return;
    TSignal* raw = manager_->getSignal();
    if (lvST->columnCount() < 3) {
        lvST->clear();
        QStringList captions{translatedText("canal")};
        for (int channel = 0; channel < raw->getChannelCount(); ++channel)
            captions << (channel < study_->getSignal()->getChannelCount()
                             ? QString::fromUtf8(study_->getSignal()->getChannel(channel)->getName())
                             : QString());
        lvST->setColumnCount(static_cast<int>(captions.size()));
        lvST->setHeaderLabels(captions);
        auto* row = new QTreeWidgetItem(lvST, QStringList{translatedText("ST")});
        lvST->addTopLevelItem(row);
    }
    QTreeWidgetItem* row = lvST->topLevelItem(0);
    for (int channel = 0; channel + 1 < lvST->columnCount(); ++channel) {
        const TTrend& st = study_->getResultSet()->stLevelTrend(channel);
        if (st.getCount() == 0) continue;
        const double level = st.getValue(st.getCount() - 1);
        row->setText(channel + 1, level > -0.1 && level < 0.1
                                      ? QStringLiteral("---")
                                      : QString::fromStdString(numberformat::formatPrintf(
                                            displayformat::decimalSeparator(), "%+0.1f", level)));
    }
}
