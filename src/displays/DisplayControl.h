#pragma once
// What every display control shares: the control owns a picture that its
// draw paints whole from the control's state, updateGraphic brings the
// picture up to date and asks for a repaint, and a paint only copies the
// picture to the screen (with what a control lays over it, such as a caliper
// being dragged). Drawing is done without antialiasing, so a pixel holds
// exactly the pen's colour.

#include <QImage>
#include <QWidget>

class QColor;
class QPainter;
class QPalette;
class QRect;
class QString;
class QWheelEvent;

class DisplayControl : public QWidget {
public:
    static constexpr int channelFlags = 16;

    explicit DisplayControl(QWidget* parent = nullptr);

    const QImage& picture() const { return picture_; }
    // Draws the picture at the size the control's size gives it, then asks for a repaint.
    void updateGraphic();
    // Paints the whole picture from the control's state, at the picture's size.
    virtual void draw(QPainter& painter) = 0;

    // A text written at (x, y) has the top-left corner of its cell there.
    static void drawTextAt(QPainter& painter, int x, int y, const QString& text);
    // Bold texts in a colour on the paper's colour, so a trace running under
    // a text never hides it.
    static void setPaperLabelStyle(QPainter& painter, const QColor& text, const QColor& paper);
    // Whether a channel index has one of the 16 channel flags (asserted in debug builds).
    static bool isChannelFlag(int channel);
    // The three-pixel raised frame just inside the rectangle.
    static void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette);

protected:
    // The picture's size for the control's size.
    virtual QSize pictureSizeFor(QSize controlSize) const { return controlSize; }
    // Laid over the copied picture at each paint.
    virtual void paintOverlay(QPainter&) {}
    // Whole wheel steps of 120 units, positive away from the user; the
    // remainder waits for the next event. A wheel turned with Shift held may
    // arrive as a horizontal turn and counts the same.
    int wheelSteps(const QWheelEvent& event);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawPicture();

    QImage picture_;
    int wheelRemainder_ = 0;
};
