#pragma once
// The rows of a Data band (or the columns of a cross-tab); the report code
// knows the current row.

class ReportDataSet {
public:
    virtual ~ReportDataSet() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() = 0;
};
