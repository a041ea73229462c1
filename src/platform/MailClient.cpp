#include "platform/MailClient.h"

namespace {

class NoMailClient final : public MailClient {
public:
    bool compose(const std::string&, const std::string&, const std::string&, LaterFailure) override { return false; }
};

MailClient* current = nullptr;

}  // namespace

MailClient& mailClient()
{
    static NoMailClient none;
    return current ? *current : none;
}

void setMailClient(MailClient* client)
{
    current = client;
}
