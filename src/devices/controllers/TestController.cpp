#include "devices/controllers/TestController.h"

#include <cstdio>

#include "platform/Notifier.h"

namespace {

bool show(const std::string& text)
{
    notifier().showMessage(text, MessageType::Information, MessageButtons::Ok, "Test Controller");
    return true;
}

}  // namespace

TTestController::TTestController()
{
    check();
}

bool TTestController::check()
{
    return show("Check");
}

bool TTestController::start()
{
    return show("Start");
}

bool TTestController::stop()
{
    return show("Stop");
}

bool TTestController::apply()
{
    return true;
}

bool TTestController::setParam(const char* name, double value)
{
    char text[128];
    std::snprintf(text, sizeof text, "SetParam %s = %f", name ? name : "", value);
    return show(text);
}
