/*
 * Holds one array of pointers behind a deferred static record, which creates it at start-up and
 * deletes it at shutdown; the getter gives null while the array does not exist.
 */
#include "Runtime/Rendering/Occlusion/CullingStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
struct CullingArray
{
    DynamicArray<void*> entries{kMemCulling};
};
CullingArray* s_Array = nullptr;

[[maybe_unused]] const int s_Row =
    (RegisterDeferredStaticFunction([](void*) { CreateLabelledGlobal(s_Array, kMemCulling); },
                                    [](void*) { DeleteLabelledObject(s_Array, kMemCulling); }, kDeferredOrderNormal,
                                    nullptr),
     0);
} // namespace

DynamicArray<void*>* GetCullingModuleArray()
{
    return s_Array != nullptr ? &s_Array->entries : nullptr;
}
