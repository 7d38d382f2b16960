// The particle value types' stored forms: MinMaxCurve and MinMaxGradient read
// through the binary reader (plain and byte-swapped) and, after a stored type
// tree (blob form), through the type-tree-guided reader; then evaluated and
// ranged, which walks the fast and segmented forms built from what was read.
// The first byte selects the value (bit 0) and the reader (bits 1-2).

#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"
#include "fuzz/StoredFormReaders.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "Runtime/Particles/Values/MinMaxCurve.h"
#include "Runtime/Particles/Values/MinMaxGradient.h"

namespace
{
void Use(const MinMaxCurve& value)
{
    const float times[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    const float randoms[4] = {0.0f, 0.5f, 0.9f, 1.0f};
    float out[4];
    value.Evaluate4(times, randoms, out);
    (void)value.FindMinMax();
    (void)value.FindMinMaxIntegrated();
    (void)value.FindMinMaxDoubleIntegrated();
}

void Use(const MinMaxGradient& value)
{
    const float times[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    ColorRGBA4 out;
    value.Evaluate4(times, times, out);
}

template <class Value> void Read(uint8_t selector, const uint8_t* data, size_t size)
{
    Value value;
    const int reader = (selector >> 1) & 3;
    if (!ReadStoredForm(value, reader < 2 ? reader : 2, data, size))
        return;
    Use(value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Registered = (RegisterTypeTreeConversions(), true);
    (void)s_Registered;
    if (size < 1)
        return 0;
    if (data[0] & 1)
        Read<MinMaxGradient>(data[0], data + 1, size - 1);
    else
        Read<MinMaxCurve>(data[0], data + 1, size - 1);
    return 0;
}
