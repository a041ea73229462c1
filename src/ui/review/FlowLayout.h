#pragma once
// A row of items that wraps onto further rows when the width runs out, so a
// tool bar stays whole on a narrow screen and takes one row on a wide one.
// Items keep their size hints; a row's items are centred vertically.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in rect (only measures when place is false); answers the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
};
