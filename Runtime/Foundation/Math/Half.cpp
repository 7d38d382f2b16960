/*
 * Builds both float-to-half tables in one constant evaluation and publishes them as separate
 * arrays.
 */
#include "Runtime/Foundation/Math/Half.h"

namespace
{
struct FloatToHalfTableSet
{
    std::array<uint16_t, 256> base;
    std::array<uint8_t, 256> shift;
};

constexpr FloatToHalfTableSet BuildFloatToHalfTables()
{
    FloatToHalfTableSet tables{};
    InitFloatToHalfTables(tables.base.data(), tables.shift.data());
    return tables;
}

constexpr FloatToHalfTableSet kFloatToHalfTables = BuildFloatToHalfTables();
} // namespace

// The header's extern declaration gives this constexpr array external linkage; alone it would be
// private to this file.
constexpr std::array<uint16_t, 256> FloatToHalfBase = kFloatToHalfTables.base;
constexpr std::array<uint8_t, 256> FloatToHalfShift = kFloatToHalfTables.shift;
