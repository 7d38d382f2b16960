/*
 * Registers a start-up row that builds s_Array under the culling memory label; the accessor
 * returns its entries, or null while unset.
 */
#include "Runtime/Rendering/Lighting/CullingStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
struct CullingArray
{
    DynamicArray<void*> entries{kMemCulling};
};
CullingArray* s_Array = nullptr;

[[maybe_unused]] const int s_Row = RegisterLabelledGlobalRow<CullingArray, s_Array, kMemCulling>();
} // namespace

DynamicArray<void*>* GetCullingModuleArray()
{
    return s_Array != nullptr ? &s_Array->entries : nullptr;
}
