// The six stored legacy particle components (emitter, ellipsoid and mesh
// emitters, animator, world collider, renderer) read through the binary
// reader (plain and byte-swapped) and, after a stored type tree (blob form),
// through the type-tree-guided reader. The first byte selects the reader
// (bits 0-1) and the component (bits 2-4, modulo 6).

#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "fuzz/LegacyParticleRecords.h"
#include "fuzz/StoredFormReaders.h"

namespace
{
template <class Record> void Read(int reader, const uint8_t* data, size_t size)
{
    Record record;
    ReadStoredForm(record, reader, data, size);
}

void Read(uint8_t selector, const uint8_t* data, size_t size)
{
    const int reader = (selector & 3) < 2 ? (selector & 3) : 2;
    switch ((selector >> 2) % 6)
    {
    case 0:
        Read<FuzzLegacyEmitterRecord>(reader, data, size);
        break;
    case 1:
        Read<FuzzEllipsoidEmitterRecord>(reader, data, size);
        break;
    case 2:
        Read<FuzzMeshEmitterRecord>(reader, data, size);
        break;
    case 3:
        Read<FuzzLegacyRecord<LegacyAnimatorFields>>(reader, data, size);
        break;
    case 4:
        Read<FuzzLegacyRecord<LegacyColliderFields>>(reader, data, size);
        break;
    default:
        Read<FuzzLegacyRendererRecord>(reader, data, size);
        break;
    }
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
