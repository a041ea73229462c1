#pragma once
// A fixed byte template with named parameter fields: filled before it is
// sent, captured from received bytes when they match it. No two fields
// overlap and every field lies inside the template.

#include <memory>
#include <string>
#include <vector>

#include "devices/controllers/Parameter.h"

class Message {
public:
    Message(const char* bytes, int length);
    virtual ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // 0 and the message owns the parameter, appended last; -1 when it is null, starts before the template, has
    // no byte, ends beyond the template or overlaps a field (fields that only touch are accepted): it then stays
    // with the caller.
    int addParameter(Parameter* parameter);
    // The first parameter of that exact name (case counts), or null.
    Parameter* getParameter(const std::string& name) const;
    // By position in the order of adding, or null.
    Parameter* getParameterAt(int index) const;
    void clearParameters();
    int getLength() const { return static_cast<int>(bytes_.size()); }
    // The template with every parameter's value written at its offset (zeros for empty ones): what is sent.
    const char* getBytes();
    // True when the template occurs in data at some start, the first that fits; the parameters then hold the
    // bytes found at their fields. A start that does not fit clears every parameter.
    bool matches(const char* data, int length);

private:
    bool fitsAt(const char* data, const std::vector<int>& owners);

    std::vector<char> bytes_;
    std::vector<std::unique_ptr<Parameter>> parameters_;
};
