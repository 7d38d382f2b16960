/*
 * Registers the conversions that turn a stored integer type id into a type descriptor pointer, one
 * template instance per stored width, after the numeric conversions. An id that resolves to
 * nothing becomes a null pointer, and the conversion still counts as done.
 */
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"

#include <cstdint>

#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// A persistent type id, or the null value of its width, to a type descriptor.
template <class Stored> bool ConvertTypeID(void* data, TypeTreeReadTransfer& transfer)
{
    Stored stored{};
    transfer.ReadStoredValue(stored);
    const TypeDescriptor* type = nullptr;
    // The cast gives the null value in the stored width: -1 for int16_t, 65535 for uint16_t.
    if (stored != static_cast<Stored>(-1))
    {
        const int32_t id = static_cast<int32_t>(stored);
        if (TypeRegistry* registry = GetTypeRegistry())
        {
            type = registry->FindByPersistentTypeID(id);
            // An id unknown as a persistent one is tried as a runtime index; seen as unsigned, a
            // negative id is too large and fails the bound.
            if (type == nullptr && static_cast<uint32_t>(id) < registry->GetRuntimeTypeCount())
                type = registry->GetTypeByRuntimeIndex(static_cast<uint32_t>(id));
        }
    }
    *static_cast<const TypeDescriptor**>(data) = type;
    return true;
}
} // namespace

void RegisterTypeTreeConversions()
{
    RegisterNumericTypeTreeConversions();
    RegisterTypeConversion("SInt16", "Type*", &ConvertTypeID<int16_t>);
    RegisterTypeConversion("UInt16", "Type*", &ConvertTypeID<uint16_t>);
    RegisterTypeConversion("int", "Type*", &ConvertTypeID<int32_t>);
    RegisterTypeConversion("unsigned int", "Type*", &ConvertTypeID<uint32_t>);
}

void ClearTypeTreeConversions()
{
    ClearTypeConversions();
}
