/*
 * Supplies the preload list's construction, serialization and class registration, and turns its
 * asset references into plain instance ids.
 */
#include "Runtime/Persistence/Scenes/PreloadData.h"

#include "Runtime/Persistence/PersistenceInstalls.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

PreloadData::PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void PreloadData::GetAssets(DynamicArray<int32_t>& out) const
{
    // Entries go out in list order; duplicates and null references are not filtered, so the caller
    // has to cope with both.
    for (const PPtr<Object>& asset : m_Assets)
        out.PushBack(asset.GetInstanceID());
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void PreloadData::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kClassID, "PreloadData"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<PreloadData>(registry, info);
}

void ProvidePersistenceClasses()
{
    ProvideCoreClassRegistration(kCoreClassPreloadData, &PreloadData::RegisterClass);
}
