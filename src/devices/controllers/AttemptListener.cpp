/*
 * Holds the listener in thread-local storage, so setting and calling it needs no lock and does not
 * reach other threads.
 */
#include "devices/controllers/AttemptListener.h"

namespace {

thread_local AttemptListener threadListener;

}  // namespace

void setAttemptListener(AttemptListener listener)
{
    threadListener = std::move(listener);
}

void tellAttempt(int attempt, int attempts)
{
    if (threadListener) threadListener(attempt, attempts);
}
