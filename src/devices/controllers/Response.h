#pragma once
// One answer a command accepts, as a template with parameter fields.

#include "devices/controllers/Message.h"

class Response : public Message {
public:
    using Message::Message;
};
