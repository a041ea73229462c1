#pragma once
// What pages, bands and objects of a report share: a name the report code
// finds them by (ignoring case) and a visibility it switches between
// preparations.

#include <QString>

class ReportComponent {
public:
    virtual ~ReportComponent() = default;

    QString name;
    bool visible = true;
};
