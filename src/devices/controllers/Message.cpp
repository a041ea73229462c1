/*
 * Keeps a byte template and the fields laid over it, and uses both in two directions. For sending,
 * getBytes writes the field values into the template; for receiving, matches slides the template
 * along the data, compares the fixed bytes and captures the fields. Both rely on addParameter
 * having refused any field that overlaps another or leaves the template.
 */
#include "devices/controllers/Message.h"

#include <algorithm>
#include <cstring>

// A negative length gives an empty template, and null bytes give one filled with zeros.
Message::Message(const char* bytes, int length) : bytes_(static_cast<std::size_t>(std::max(length, 0)))
{
    if (bytes) std::copy_n(bytes, bytes_.size(), bytes_.begin());
}

Message::~Message() = default;

int Message::addParameter(Parameter* parameter)
{
    if (!parameter) return -1;
    const int start = parameter->getOffset();
    const int length = parameter->getLength();
    // Compared in long long so that no offset near the int limit wraps.
    const long long end = static_cast<long long>(start) + length;
    if (start < 0 || length < 1 || end > getLength()) return -1;
    for (const auto& field : parameters_) {
        const long long fieldEnd = static_cast<long long>(field->getOffset()) + field->getLength();
        // Both ranges exclude their end: with a field at offset 1 of length 4, a new one at 5 is
        // accepted and one at 4 refused.
        if (start < fieldEnd && field->getOffset() < end) return -1;
    }
    parameters_.emplace_back(parameter);
    return 0;
}

Parameter* Message::getParameter(const std::string& name) const
{
    for (const auto& parameter : parameters_)
        if (parameter->getName() == name) return parameter.get();
    return nullptr;
}

Parameter* Message::getParameterAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(parameters_.size())) return nullptr;
    return parameters_[static_cast<std::size_t>(index)].get();
}

void Message::clearParameters()
{
    for (const auto& parameter : parameters_)
        parameter->clear();
}

const char* Message::getBytes()
{
    // The values go into the template's own buffer, so the returned pointer belongs to the message
    // and its bytes change with a later call.
    for (const auto& parameter : parameters_)
        parameter->writeTo(bytes_.data() + parameter->getOffset());
    return bytes_.data();
}

bool Message::matches(const char* data, int length)
{
    if (!data || length < getLength()) return false;
    // The owner of each template byte: 0 for a fixed byte, i for the i-th parameter.
    std::vector<int> owners(bytes_.size(), 0);
    // For "S0000\r" with one field over the digits, the owners are 0 1 1 1 1 0.
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        std::fill_n(owners.begin() + parameters_[i]->getOffset(), parameters_[i]->getLength(), static_cast<int>(i) + 1);
    for (int start = 0; start + getLength() <= length; ++start)
        if (fitsAt(data + start, owners)) return true;
    return false;
}

bool Message::fitsAt(const char* data, const std::vector<int>& owners)
{
    for (std::size_t at = 0; at < owners.size();) {
        if (owners[at] != 0) {
            Parameter& parameter = *parameters_[static_cast<std::size_t>(owners[at] - 1)];
            // Captured before the fixed bytes after it have been compared, which is why a later
            // mismatch clears every field.
            parameter.setValue(data + at);
            at += static_cast<std::size_t>(parameter.getLength());
            continue;
        }
        const auto runEnd = std::find_if(owners.begin() + static_cast<std::ptrdiff_t>(at), owners.end(),
                                         [](int owner) { return owner != 0; });
        const std::size_t run = static_cast<std::size_t>(runEnd - owners.begin()) - at;
        // Compared as text: a zero byte in both ends the run as equal.
        if (std::strncmp(bytes_.data() + at, data + at, run) != 0) {
            clearParameters();
            return false;
        }
        at += run;
    }
    return true;
}
