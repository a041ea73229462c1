#pragma once
// A trend of a pair of values per time (the blood pressure's systolic and
// diastolic readings): each sample a short bar between its two values with a
// ring at each end, over the scales of the other trends. The value labels
// fall on whole multiples of the owner's value step. Every style draws the
// same bars, so the picture always follows the data.

#include "displays/TrendPanel.h"

class TMinMaxTrendGraphic : public TrendPanel {
    Q_OBJECT

public:
    class IMinMaxTrendValues {
    public:
        virtual ~IMinMaxTrendValues() = default;
        // A negative count counts as none.
        virtual int count() = 0;
        virtual TDateTime time(int i) = 0;
        virtual double min(int i) = 0;
        virtual double max(int i) = 0;
    };
    enum TGraphStyle { gsPoint = 0, gsLine = 1 };

    explicit TMinMaxTrendGraphic(QWidget* parent = nullptr);
    ~TMinMaxTrendGraphic() override;

    // Null detaches; redraws.
    void setValues(IMinMaxTrendValues* values);
    IMinMaxTrendValues* values() const { return values_; }
    // Stored; every style draws as gsPoint. Redraws.
    void setStyle(int style);
    int style() const { return style_; }
    // The value limits around both values of every sample, one value step beyond them; no redraw.
    void normalize();

    double selectedMin() const { return selectedMin_; }
    double selectedMax() const { return selectedMax_; }

    void draw(QPainter& painter) override;

protected:
    int sampleCount() const override;
    TDateTime sampleTime(int i) const override;
    bool hasFiniteValues(int i) const override;
    void storeSelectedValues(int i) override;
    std::string selectedValuesText() const override;

private:
    void drawPointStyle(QPainter& painter);

    IMinMaxTrendValues* values_ = nullptr;
    int style_ = gsPoint;
    double selectedMin_ = 0;
    double selectedMax_ = 0;
};
