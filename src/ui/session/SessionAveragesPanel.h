#pragma once
// The live window's two pages of averaged beats: "Latidos promediados", the
// grid of every lead's cell (its tab hidden), and "Cursores", the large cell
// of the lead its list chooses with the ST level of every lead under it, the
// button that shows the averaged strip on the monitors and the hidden sound
// settings of the beat's tone. A cell draws the present manager's averaged
// beat over the one the study stored at the end of the first stage. The
// up-downs of both pages move the manager's ST calipers one sample a click
// and the cells' shared zero line one pixel; the resets empty its averager.
//
// The pages are built here and laid out by the window, which shows the study
// once and each manager it runs (and none before that manager goes); both stay
// the window's. Main thread only.

#include <QObject>

class PaintBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
class QRect;
class QSize;
class QSlider;
class QTreeWidget;
class QWidget;
class TErgoManager;
class TErgoStudy;
class UpDown;

class SessionAveragesPanel : public QObject {
    Q_OBJECT

public:
    // The pages are built as children of the parent; the window adds them where it lays them out.
    explicit SessionAveragesPanel(QWidget* parent);

    QWidget* gridPage() const { return tabSheetAverages; }
    QWidget* cursorsPage() const { return tsAverage; }

    // The study's leads in the large cell's list, the first chosen; 13 leads add CM5's column to the grid.
    void showStudy(TErgoStudy& study, int leadCount);
    // The manager whose averaged beats and calipers the pages show; null: none, nothing is drawn. With ST
    // measured automatically the calipers cannot be moved.
    void showManager(TErgoManager* manager);
    // The running stage counted from 1; from the second on the cells show the first stage's stored beat.
    void setStageNumber(int number);

    // After every beat: the large cell, and the grid at its own pace while its page is shown.
    void newBeat();
    // The large averaged beat of the lead in pbAverageBeat's tag.
    void drawAverageBeat();
    // The grid of every lead's averaged beat, drawn again only when the recording time has passed
    // the last drawing's by more than 5 s (each window counts from 0); a paint shows the last one.
    void drawAverageGrid(double recordingTime);
    // The grid as drawAverageGrid draws it, on any painter.
    void paintAverageGrid(QPainter& painter, QSize size);
    void drawAverageCell(int lead, QPainter& painter, const QRect& rect, bool setJLabel);
    // The last ST level of every lead the manager records, in the list under the large cell.
    void updateSTList();

    // The beat's tone, from the hidden sound settings: frequency in hertz and duration in milliseconds.
    int toneFrequency() const;
    int toneDuration() const;

signals:
    // "Ver promedio": the monitors' averaged strip is to be shown or hidden.
    void showAverageClicked();

private:
    // The caliper controls of one page: a reset, the zero line's, ST's, J's and ISO's up-downs, the J+80 label.
    struct Calipers {
        UpDown* baseline;
        UpDown* st;
        UpDown* j;
        UpDown* iso;
        QPushButton* reset;
        QLabel* jLabel;
    };
    struct CaliperNames;
    static Calipers buildCalipers(QWidget* parent, QGridLayout* grid, const CaliperNames& names);
    void buildGridPage(QWidget* parent);
    void buildCursorsPage(QWidget* parent);
    void connectHandlers();
    void rebuildAverageGrid();
    // After a caliper, zero line or reset click: the large cell, and the grid at once while shown.
    void redrawAverages();

    TErgoStudy* study_ = nullptr;
    TErgoManager* manager_ = nullptr;
    int leadCount_ = 0;
    int stageNumber_ = 0;
    int baselineOffset_ = 0;          // the operator's shift of the cells' zero line, pixels
    double lastAverageGridTime_ = 0;  // recording time of the grid's last drawing

    // The pages' controls, named as the form names them.
    QWidget* tabSheetAverages = nullptr;
    PaintBox* pbAverageBeatGrid = nullptr;
    QFrame* pnCursors = nullptr;
    Calipers gridCalipers_{};  // btAverageReset2, udBaseline, udCaliperST2, udCaliperJ2, udCaliperIso2, lbJMas
    QWidget* tsAverage = nullptr;
    PaintBox* pbAverageBeat = nullptr;
    Calipers cursorsCalipers_{};  // btAverageReset, UpDown1, udCaliperST, udCaliperJ, udCaliperIso, lbJInc
    QComboBox* comboAverageChannel = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QTreeWidget* lvST = nullptr;
    QPushButton* Button1 = nullptr;
};
