#pragma once
// A trend: one measured value against clock time, drawn as a line or as
// bars over shaded scales, with a selection cursor. The owner hands it a
// source of samples (ascending in time), sets the limits, steps and number
// format once, and calls updateGraphic whenever its data or span change.
// Samples closer than one pixel are merged into one vertical stroke, so a
// dense trend costs about two strokes a column. A sample whose time or value
// is not finite breaks the line there.

#include "displays/TrendPanel.h"

class TTrendGraphic : public TrendPanel {
    Q_OBJECT

public:
    class ITrendValues {
    public:
        virtual ~ITrendValues() = default;
        // A negative count counts as none.
        virtual int count() = 0;
        virtual TDateTime time(int i) = 0;
        virtual double value(int i) = 0;
    };
    // Any value other than gsLine draws bars.
    enum TGraphStyle { gsLine = 0, gsBar = 1 };

    explicit TTrendGraphic(QWidget* parent = nullptr);
    ~TTrendGraphic() override;

    // Null detaches; redraws.
    void setValues(ITrendValues* values);
    ITrendValues* values() const { return values_; }
    int style() const { return style_; }
    void setStyle(int style);
    // The value limits around the data, one value step beyond them; no redraw.
    void normalize();

    double selectedValue() const { return selectedValue_; }

    void draw(QPainter& painter) override;

protected:
    int sampleCount() const override;
    TDateTime sampleTime(int i) const override;
    bool hasFiniteValues(int i) const override;
    void storeSelectedValues(int i) override;
    std::string selectedValuesText() const override;

private:
    // The shadings, the automatic value step with its labels, and the time labels.
    void drawScales(QPainter& painter);
    void drawLineStyle(QPainter& painter) const;
    void drawBarStyle(QPainter& painter) const;
    // The samples from the last one before the span, while before its end:
    // joined(s, time of s, time of s + 1) for a pair at least a pixel apart,
    // merged(time of s, lo, hi) for the samples within a pixel of s.
    template <typename Joined, typename Merged>
    void forEachStroke(Joined joined, Merged merged) const;

    ITrendValues* values_ = nullptr;
    int style_ = gsLine;
    double selectedValue_ = 0;
};
