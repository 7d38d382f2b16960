/*
 * Registers, during static initialisation, the deferred record of the map type and the global map
 * pointer, both under the serialization label.
 */
#include "Runtime/Persistence/Serialize/SerializationStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemSerialization);
SerializationMap* s_Map = nullptr;

int RegisterRows()
{
    RegisterDeferredStaticRecord<SerializationMap>(s_Record);
    RegisterLabelledGlobalRow<SerializationMap, s_Map, kMemSerialization>();
    return 0;
}

[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace
