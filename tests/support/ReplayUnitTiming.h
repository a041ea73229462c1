#pragma once
// A stopped demonstration replay has no bytes on their way: the unit need not wait for them before its purge.

#include <chrono>

#include "devices/ErgoDevice.h"

inline constexpr ErgoDeviceTiming kReplayUnitTiming{std::chrono::milliseconds(0)};
