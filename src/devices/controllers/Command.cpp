/*
 * Owns a command's accepted answers in the order they were added, which is the order
 * ControllerBase tries them in.
 */
#include "devices/controllers/Command.h"

#include <algorithm>

Command::Command(const char* bytes, int length) : Message(bytes, length) {}

void Command::addResponse(std::unique_ptr<Response> response)
{
    // Null is dropped here, so the loops over the answers can use the pointers unchecked.
    if (response) responses_.push_back(std::move(response));
}

int Command::getResponseLength() const
{
    if (responseLength_ != 0) return responseLength_;
    int longest = 0;
    for (const auto& response : responses_)
        longest = std::max(longest, response->getLength());
    return longest;
}

Response* Command::getResponse(int index) const
{
    if (index < 0 || index >= getResponseCount()) return nullptr;
    return responses_[static_cast<std::size_t>(index)].get();
}
