#pragma once
// Who hears the attempts of the serial exchanges made on the calling thread,
// so that a machine that does not answer shows its tries as they are made
// (three of up to 5 s each) instead of a silence that ends in an error. One
// listener per thread; without one nothing is told.

#include <functional>

// attempt counts from 1 up to attempts.
using AttemptListener = std::function<void(int attempt, int attempts)>;

// For the calling thread; an empty listener stops the telling.
void setAttemptListener(AttemptListener listener);
// Called by an exchange on the calling thread as each attempt begins.
void tellAttempt(int attempt, int attempts);
