#pragma once
// What every display control shares: the control owns a picture that its
// draw paints whole from the control's state, and a paint only copies the
// picture to the screen (with what a control lays over it, such as a caliper
// being dragged). A change only marks the picture out of date: it is drawn
// again once, at the next paint or the next reading of picture(), however
// many changes a key press or an owner's set-up makes. Drawing is done
// without antialiasing, so a pixel holds exactly the pen's colour. The same
// drawing paints on a printer's or a PDF writer's page at its own size and
// resolution.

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

    // The picture at the size the control's size gives it, drawn first when out of date.
    const QImage& picture() const;
    // Marks the picture out of date and asks for a repaint, which draws it again.
    void updateGraphic();
    // Paints the whole picture from the control's state into the area.
    // dotsPerInch 0 draws as on the screen, where the control's settings
    // fill the area; a page's resolution keeps the paper's millimetres true
    // millimetres on it.
    void draw(QPainter& painter, const QRect& area, double dotsPerInch = 0);

    // A text written at (x, y) has the top-left corner of its cell there.
    static void drawTextAt(QPainter& painter, int x, int y, const QString& text);
    // Bold texts in a colour on the paper's colour, so a trace running under
    // a text never hides it.
    static void setPaperLabelStyle(QPainter& painter, const QColor& text, const QColor& paper);
    // Whether a channel index has one of the 16 channel flags. The displays read any other index as hidden
    // (height and ST level 0) and never set it, in every build: a stray index is ignored, never fatal.
    static bool isChannelFlag(int channel);
    // The three-pixel raised frame just inside the rectangle.
    static void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette);

protected:
    // Paints the whole picture from the control's state over (0, 0) to size.
    virtual void drawContents(QPainter& painter, QSize size, double dotsPerInch) = 0;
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
    // The picture is a cache of the state: reading it brings it up to date.
    void drawPicture() const;

    mutable QImage picture_;
    mutable bool stale_ = true;
    int wheelRemainder_ = 0;
};
