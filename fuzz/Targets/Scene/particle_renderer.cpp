// A particle renderer's stored fields read through the binary reader (plain
// and byte-swapped) and, after a stored type tree (blob form), through the
// type-tree-guided reader, with the stream-mask conversion of older
// versions; the read stream list is then walked. The first byte selects the
// reader (bits 0-1).

#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "fuzz/ParticleRendererRecord.h"
#include "fuzz/StoredFormReaders.h"

namespace
{
void Read(uint8_t selector, const uint8_t* data, size_t size)
{
    FuzzParticleRendererRecord record;
    const int reader = selector & 3;
    if (!ReadStoredForm(record, reader < 2 ? reader : 2, data, size))
        return;
    int components = 0;
    const int n = VertexStreamListLength(record.settings.m_VertexStreams);
    for (int i = 0; i < n; ++i)
        components += GetVertexStreamComponents(record.settings.m_VertexStreams[i]);
    (void)components;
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
