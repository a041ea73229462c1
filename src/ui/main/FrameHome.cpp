/*
 * Paints the start page and ties its four command links to actions of the main window. A
 * fixed-size panel draws its own background, and the texts and links are laid out over it. The
 * links do nothing until bind is called; from then on a click triggers the action, and the
 * action's enabled state sets the link's. The picture and the layout share pixel positions, so a
 * change to one may need a change to the other.
 */
#include "ui/main/FrameHome.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Our background picture: a deep blue field with a faint ECG grid and one
// trace across it, drawn so the silver texts stay readable.
class HomePanel : public QFrame {
public:
    explicit HomePanel(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient field(0, 0, 0, height());
        field.setColorAt(0, QColor(24, 44, 78));
        field.setColorAt(1, QColor(10, 20, 40));
        painter.fillRect(rect(), field);
        painter.setPen(QColor(255, 255, 255, 18));
        for (int x = 0; x < width(); x += 20)
            painter.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 20)
            painter.drawLine(0, y, width(), y);

        QPainterPath trace;
        const double base = 120;  // between the subtitle and the first command
        trace.moveTo(0, base);
        // One beat takes 125 pixels, so the 500 pixel panel shows four, starting at 0, 125, 250
        // and 375. Each ends on the baseline where the next begins, which keeps the path in one
        // piece.
        for (double x = 0; x < width(); x += 125) {
            trace.lineTo(x + 40, base);
            trace.quadTo(x + 48, base - 8, x + 56, base);
            trace.lineTo(x + 64, base);
            trace.lineTo(x + 68, base + 6);
            trace.lineTo(x + 73, base - 30);
            trace.lineTo(x + 78, base + 14);
            trace.lineTo(x + 82, base);
            trace.lineTo(x + 92, base);
            trace.quadTo(x + 102, base - 14, x + 112, base);
            trace.lineTo(x + 125, base);
        }
        // Turned on only after the grid, whose thin lines are drawn without smoothing.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(90, 200, 140, 150), 2));
        painter.drawPath(trace);
        painter.setPen(QColor(192, 192, 192, 120));
        // A one-pixel outline covers one pixel more than the rectangle's width and height, so
        // without this the right and bottom edges would fall outside the panel.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QCommandLinkButton* commandLink(const QString& name, const QString& text, const QString& note, QWidget* parent)
{
    auto* button = new QCommandLinkButton(text, note, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

TFrameHome::TFrameHome(QWidget* parent) : QFrame(parent)
{
    setObjectName("FrameHome");
    panel = new HomePanel(this);
    panel->setObjectName("panelHome");
    panel->setFixedSize(500, 375);
    // The command links draw silver texts on the dark picture.
    panel->setStyleSheet(
        "QCommandLinkButton { color: silver; background: transparent; border: 1px solid transparent; }"
        "QCommandLinkButton:hover { background: rgba(255, 255, 255, 28); border: 1px solid rgba(192, 192, 192, 90); "
        "border-radius: 3px; }"
        "QCommandLinkButton:focus { border: 1px solid rgba(192, 192, 192, 140); border-radius: 3px; }");

    auto* title = new QLabel("Ostreline Zozodazavu", panel);
    title->setObjectName("lbTitle");
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    title->setFont(titleFont);
    auto* subtitle = new QLabel("Sistema de zozodazavu de 12 derivaciones", panel);
    subtitle->setObjectName("lbSubtitle");
    for (QLabel* label : {title, subtitle})
        label->setStyleSheet("color: silver; background: transparent;");

    btNew = commandLink("btNew", "&Nuevo estudio", "Inicia un nuevo estudio de zozodazavu", panel);
    btOpen = commandLink("btOpen", "&Abrir estudio", "Abre un estudio existente para revisión/edición", panel);
    btOrganizer = commandLink("btOrganizer", "&Organizador de estudios...",
                              "Permite archivar estudios, recuperar estudios archivados y eliminar estudios", panel);
    btExit = commandLink("btExit", "&Salir", "Salir de la aplicación", panel);

    auto* content = new QVBoxLayout(panel);
    content->setContentsMargins(28, 20, 28, 16);
    content->addWidget(title);
    content->addWidget(subtitle);
    // Leaves the gap the trace runs through: painted around y 120, it reaches from y 90 to y 134.
    content->addSpacing(70);
    for (QCommandLinkButton* button : {btNew, btOpen, btOrganizer, btExit})
        content->addWidget(button);
    content->addStretch();

    auto* centre = new QGridLayout(this);
    // The alignment keeps the panel at its own size in the middle, with the spare room around it.
    centre->addWidget(panel, 0, 0, Qt::AlignCenter);
}

// To be called once, with actions that exist: a null one would be dereferenced here, and a second
// call would connect each button again, so that one click triggered its action twice.
void TFrameHome::bind(QAction* fileNew, QAction* fileOpen, QAction* fileOrganizer, QAction* fileExit)
{
    const std::pair<QCommandLinkButton*, QAction*> bindings[] = {
        {btNew, fileNew}, {btOpen, fileOpen}, {btOrganizer, fileOrganizer}, {btExit, fileExit}};
    for (const auto& [button, action] : bindings) {
        connect(button, &QCommandLinkButton::clicked, action, &QAction::trigger);
        // A command the program cannot run now (no new test in a read-only data folder) is greyed here too.
        button->setEnabled(action->isEnabled());
        // The signal comes for any change of the action, such as its text; setting the same state
        // again does no harm. The pointers are captured by value because the array ends with this
        // method, and the button as context ends the connection when it is deleted.
        connect(action, &QAction::changed, button,
                [button = button, action = action] { button->setEnabled(action->isEnabled()); });
    }
}
