#pragma once
// When a study document cannot be saved, the study is written beside it as
// plain text ("00000012.study.raw") so that its record, the protocol as it
// was run, its risk factors and every result can still be recovered by hand.
// Nothing reads the dump back.
//
// One item a line, each line ended by CR LF and indented by four blanks per
// open group. The four line forms: "name:value" (texts and formatted
// numbers), "name: 12" (integers), "name: label value" (a group) and
// "stageCount:  order: 1" (a stage).

#include <string>

#include "study/ErgoRecords.h"

class TErgoStudy;

// The lines of one dump and how deep its groups are open.
class TextDump {
public:
    void textLine(const std::string& name, const std::string& value);
    void numberLine(const std::string& name, const std::string& value);
    // A group's line; it opens no group by itself.
    void groupLine(const std::string& name, const std::string& label, const std::string& value);

    const std::string& text() const { return text_; }

private:
    friend class GroupElement;

    void line(const std::string& content);

    std::string text_;
    int indentation_ = 0;
};

// A group of the dump: its line is written when it is made, and what is
// written while it lives is indented four blanks further.
class GroupElement {
public:
    GroupElement(TextDump& dump, const std::string& name, const std::string& label = {}, const std::string& value = {});
    ~GroupElement();
    GroupElement(const GroupElement&) = delete;
    GroupElement& operator=(const GroupElement&) = delete;

private:
    TextDump& dump_;
};

// Writes the dump of the record and, when a study is given, of its protocol,
// risk factors and results over path, whole or not at all. False, traced, when
// it cannot be written.
bool dumpStudyText(const std::string& path, const Ergo::StudyData& record, TErgoStudy* study);
