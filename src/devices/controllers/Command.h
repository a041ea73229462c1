#pragma once
// A message to send, with the answers it accepts and the options of its
// exchange: whether both queues are purged first, how long to wait before
// reading an answer, and the answer buffer's size (0: the longest answer's).

#include <memory>
#include <vector>

#include "devices/controllers/Message.h"
#include "devices/controllers/Response.h"

class Command : public Message {
public:
    static constexpr int kDefaultReadDelayMs = 100;

    Command(const char* bytes, int length);

    void addResponse(std::unique_ptr<Response> response);
    void setPurgeBeforeSend(bool purge) { purgeBeforeSend_ = purge; }
    void setReadDelay(int milliseconds) { readDelayMs_ = milliseconds; }
    void setResponseLength(int length) { responseLength_ = length; }

    // The set length, else the greatest length among the responses (0 with none).
    int getResponseLength() const;
    int getResponseCount() const { return static_cast<int>(responses_.size()); }
    // By position, or null.
    Response* getResponse(int index) const;
    bool getPurgeBeforeSend() const { return purgeBeforeSend_; }
    int getReadDelay() const { return readDelayMs_; }

private:
    bool purgeBeforeSend_ = false;
    std::vector<std::unique_ptr<Response>> responses_;
    int readDelayMs_ = kDefaultReadDelayMs;
    int responseLength_ = 0;
};
