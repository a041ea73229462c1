/*
 * Paints two electrode charts into pixmaps while the dialog is built and shows them as the tabs of
 * a window of fixed size. Both charts share the torso and the chest positions and differ in the
 * four limb electrodes and the title. All positions are pixels of the same 360 × 420 picture, so
 * the outline and the electrodes have to change together.
 */
#include "ui/dialogs/FormDerivationImage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/Translator.h"

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 420;
// The picture's title, in a band of its own under the drawing, clear of the lowest electrodes' names.
constexpr int kTitleBand = 24;

struct Electrode {
    const char* name;
    QPointF at;  // in a 360 × 420 picture
};

// A front view of a torso: neck, shoulders, arms and the lower chest.
void drawTorso(QPainter& painter)
{
    // Three open strokes in one path, since each moveTo starts a new one without joining it to the
    // last. The second mirrors the first about x = 180 (30 and 330, 50 and 310); the third is the
    // chest.
    QPainterPath body;
    body.moveTo(150, 20);
    body.lineTo(150, 60);
    body.cubicTo(110, 66, 70, 70, 50, 100);
    body.lineTo(30, 300);
    body.moveTo(210, 20);
    body.lineTo(210, 60);
    body.cubicTo(250, 66, 290, 70, 310, 100);
    body.lineTo(330, 300);
    body.moveTo(78, 140);
    body.lineTo(88, 400);
    body.lineTo(272, 400);
    body.lineTo(282, 140);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    painter.drawPath(body);
    painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DashLine));
    painter.drawLine(180, 70, 180, 260);  // the sternum
}

QPixmap placement(const std::vector<Electrode>& electrodes, const char* title)
{
    QPixmap pixmap(kWidth, kHeight + kTitleBand);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawTorso(painter);
    QFont font = painter.font();
    // Sized in pixels, not points, so the names keep their proportion to the picture whatever the
    // screen's resolution.
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    for (const Electrode& e : electrodes) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(0xF0, 0xC0, 0x20));
        painter.drawEllipse(e.at, 7, 7);
        painter.setPen(QColor(0x10, 0x30, 0x80));
        // The name is centred in a box 60 wide that starts 8 below the electrode's centre, just
        // clear of the disc's radius of 7. For V1 at (166, 170) the box spans x 136 to 196 and y
        // 178 to 194.
        painter.drawText(QRectF(e.at.x() - 30, e.at.y() + 8, 60, 16), Qt::AlignCenter, e.name);
    }
    painter.setPen(Qt::black);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(QRect(0, kHeight, kWidth, kTitleBand), Qt::AlignCenter, QString::fromStdString(translated(title)));
    return pixmap;
}

// The chest leads at their usual places; the limb electrodes on the torso for exercise (Mason-Likar),
// on the limbs for a resting ECG.
std::vector<Electrode> chestLeads()
{
    // In a front view the patient's right is on the picture's left: V1 and V2 lie 14 pixels to
    // either side of the sternum at x = 180.
    return {{"V1", {166, 170}}, {"V2", {194, 170}}, {"V3", {210, 192}},
            {"V4", {228, 214}}, {"V5", {254, 206}}, {"V6", {276, 222}}};
}

QLabel* picture(QWidget* parent, const char* name, const QPixmap& pixmap)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(pixmap);
    return label;
}

}  // namespace

TFormDerivationImage::TFormDerivationImage(QWidget* owner, const std::function<std::string()>& chosenProtocolName)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint)
{
    setObjectName("FormDerivationImage");
    setWindowTitle(QString::fromStdString(translated("Derivaciones")));
    pcImage = new QTabWidget(this);
    pcImage->setObjectName("pcImage");
    std::vector<Electrode> exercise = chestLeads();
    exercise.insert(exercise.end(), {{"RA", {100, 110}}, {"LA", {260, 110}}, {"RL", {110, 370}}, {"LL", {250, 370}}});
    std::vector<Electrode> resting = chestLeads();
    // The arm electrodes go near the lower ends of the arm lines. The outline has no legs, so RL
    // and LL sit just above its lower edge; at y 390 their names end at 414, still inside the
    // drawing's 420.
    resting.insert(resting.end(), {{"RA", {36, 290}}, {"LA", {324, 290}}, {"RL", {120, 390}}, {"LL", {240, 390}}});
    auto* tsErgo = new QWidget(pcImage);
    tsErgo->setObjectName("tsErgo");
    (new QVBoxLayout(tsErgo))->addWidget(picture(tsErgo, "Ergo", placement(exercise, "Prueba de esfuerzo")));
    auto* tsECG = new QWidget(pcImage);
    tsECG->setObjectName("tsECG");
    (new QVBoxLayout(tsECG))->addWidget(picture(tsECG, "ECG", placement(resting, "ECG de reposo")));
    pcImage->addTab(tsErgo, QString::fromStdString(translated("Ergometría")));
    pcImage->addTab(tsECG, "ECG");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcImage);
    // The function is tested before it is called, because calling an empty std::function throws;
    // without one the exercise page opens.
    pcImage->setCurrentWidget(chosenProtocolName && chosenProtocolName() == "ECG" ? tsECG : tsErgo);
    adjustSize();
    // Fixed only now that both tabs hold their pictures, as the size hint follows from them; the
    // centring below needs the final size.
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
