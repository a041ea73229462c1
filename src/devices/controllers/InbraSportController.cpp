/*
 * Passes the controller's calls on to the frame sender it owns, which holds the open port.
 */
#include "devices/controllers/InbraSportController.h"

TInbraSportController::TInbraSportController(const char* port, const ControllerTiming& timing) : sender_(port, timing)
{
}

bool TInbraSportController::start()
{
    sender_.start();
    return true;
}

bool TInbraSportController::stop()
{
    return sender_.stop();
}

bool TInbraSportController::apply()
{
    sender_.apply();
    return false;
}

bool TInbraSportController::setParam(const char* name, double value)
{
    // Type and model are read at each call, since the factory sets them after construction.
    return sender_.setParam(name, value, getType(), model());
}
