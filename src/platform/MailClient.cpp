#include "platform/MailClient.h"

#include "platform/Translator.h"

namespace {

class NoMailClient final : public MailClient {
public:
    std::string whyUnavailable() const override { return translated("no hay ningún programa de correo."); }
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
