#pragma once

#include <cstdint>
#include <vector>

// The float shader constants of one stage, collected between draws and sent
// in merged ranges: adjacent writes join one range, registers already
// pending are only overwritten in memory, and a one-register write of an
// unchanged, uploaded value sends nothing. The registers come from asset
// data: a write past the stage's registers (256 for vertex programs, 224
// for pixel programs) is refused and logged once.
class D3D9ConstantCache
{
public:
    // Sends registers [first, first + count) on flush.
    using Sink = void (*)(void* context, uint32_t first, const float* values, uint32_t count);

    static constexpr uint32_t kRegisters = 256;
    static constexpr uint32_t kPixelRegisters = 224;

    explicit D3D9ConstantCache(uint32_t registers = kRegisters) : m_Limit(registers) {}

    // False (and the first time a log line) for a write past the registers.
    bool Write(uint32_t first, const float* values, uint32_t count);
    void Flush(Sink sink, void* context);
    // Every register unknown again (after the device state was reset); the
    // values and pending ranges stay.
    void Invalidate();

private:
    enum : uint8_t
    {
        kUnknown = 0,
        kUploaded = 1,
        kPending = 3,
    };
    struct Range
    {
        uint32_t first, end;
    };

    uint32_t m_Limit;
    uint8_t m_State[kRegisters] = {};
    float m_Registers[kRegisters][4] = {};
    std::vector<Range> m_Dirty;
    bool m_Refused = false;
};
