#pragma once
// A byte transport over bytes in memory, for the frame layer's tests and
// benchmarks: reads take the bytes in order (from the start again when it
// loops, else short at the end), writes are kept, and any operation fails
// with a chosen code on request.

#include <array>
#include <cstdint>
#include <vector>

#include "devices/ConnectionBase.h"

namespace unitsim {

class MemoryTransport final : public ConnectionBase {
public:
    enum class Operation { Write, Read, PurgeInput, PurgeOutput, Open, Close };

    explicit MemoryTransport(std::vector<std::uint8_t> bytes, bool loops = false);

    // Every later call of that operation returns code (0 lets it succeed again).
    void fail(Operation operation, int code) { failures_[static_cast<std::size_t>(operation)] = code; }
    const std::vector<std::uint8_t>& written() const { return written_; }
    int position() const { return static_cast<int>(position_); }

    int write(const void* buf, int n, int* written) override;
    int read(void* buf, int n, int* read) override;
    int purgeInput() override { return failure(Operation::PurgeInput); }
    int purgeOutput() override { return failure(Operation::PurgeOutput); }
    int open() override { return failure(Operation::Open); }
    int close() override { return failure(Operation::Close); }

private:
    int failure(Operation operation) const { return failures_[static_cast<std::size_t>(operation)]; }

    std::vector<std::uint8_t> bytes_;
    bool loops_;
    std::size_t position_ = 0;
    std::vector<std::uint8_t> written_;
    std::array<int, 6> failures_{};
};

}  // namespace unitsim
