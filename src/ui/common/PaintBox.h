#pragma once
// A paint box: a widget that shows a picture its owner draws. A paint only
// copies the last picture, so an expose never waits for a redraw and never
// shows an empty box once a picture exists; the owner redraws when its data
// or the box's size change (resized). The tag is the owner's to keep a
// number with the box, as the form keeps the lead of the large averaged beat.

#include <QImage>
#include <QWidget>

class PaintBox : public QWidget {
    Q_OBJECT

public:
    PaintBox(QWidget* parent, const char* name);

    const QImage& picture() const { return picture_; }
    // Shown at (0, 0) from the next paint on.
    void setPicture(QImage picture);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    int tag_ = 0;
};
