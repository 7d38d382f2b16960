// A particle system's stored fields (the main settings and the 22 modules)
// read through the binary reader (plain and byte-swapped) and, after a
// stored type tree (blob form), through the type-tree-guided reader, with
// the conversions of older versions and every consistency pass; then a few
// read values are evaluated. The first byte selects the reader (bits 0-1).

#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"
#include "fuzz/StoredFormReaders.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "fuzz/ParticleSystemRecord.h"

namespace
{
void Use(const FuzzParticleSystemRecord& record)
{
    const float times[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    const float randoms[4] = {0.0f, 0.5f, 0.9f, 1.0f};
    float out[4];
    record.settings.startDelay.Evaluate4(times, randoms, out);
    record.modules.EmissionModule_.rateOverTime.Evaluate4(times, randoms, out);
    (void)record.modules.InitialModule_.startLifetime.FindMinMax();
    (void)record.modules.ForceModule_.x.FindMinMaxDoubleIntegrated();
    ColorRGBA4 colors;
    record.modules.ColorModule_.gradient.Evaluate4(times, randoms, colors);
    for (const MinMaxCurve& component : record.customData.vector[0])
        component.Evaluate4(times, randoms, out);
}

void Read(uint8_t selector, const uint8_t* data, size_t size)
{
    FuzzParticleSystemRecord record;
    const int reader = selector & 3;
    if (!ReadStoredForm(record, reader < 2 ? reader : 2, data, size))
        return;
    Use(record);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Registered = (RegisterTypeTreeConversions(), true);
    (void)s_Registered;
    if (size < 1)
        return 0;
    Read(data[0], data + 1, size - 1);
    return 0;
}
