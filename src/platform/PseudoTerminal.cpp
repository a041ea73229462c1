/*
 * Opens the pair with openpty and holds both descriptors until destruction or, for the master, an
 * earlier closeMaster.
 */
#include "platform/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

#include "platform/Exception.h"
#include "platform/FileTexts.h"

PseudoTerminal::PseudoTerminal()
{
    char name[PATH_MAX] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw Exception(std::string("openpty: ") + systemErrorReason(errno));
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
    ::close(slave_);
}

// May be called again: the destructor's call finds -1 and does not close a reused descriptor
// number.
void PseudoTerminal::closeMaster()
{
    if (master_ < 0) return;
    ::close(master_);
    master_ = -1;
}
