/*
 * Turns a stored type id into the class descriptor a curve record keeps.
 */
#include "Runtime/AnimationData/AnimationCurves.h"

const TypeDescriptor* ResolveCurveTargetType(int32_t persistentId)
{
    if (persistentId == -1)
        return nullptr;
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return nullptr;
    // Tried first, so a placeholder is requested only for ids without a registered class.
    if (const TypeDescriptor* type = registry->FindByPersistentTypeID(persistentId))
        return type;
    return registry->FindOrCreateUnregisteredType(persistentId);
}
