/*
 * Marks, for unused-asset collection, the objects that managed code still holds. It first marks
 * each engine object whose scripting handle has a live target, then runs the runtime's liveness
 * calculation over statics, whose results arrive through MarkReported in the same marker.
 */
#include "Runtime/Mono/Runtime/ScriptReachability.h"

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"

namespace
{
void MarkReported(MonoObject** objects, int count, void* marker)
{
    for (int i = 0; i < count; ++i)
        MarkInstanceID(ScriptingObjectToInstanceID(objects[i]), *static_cast<UnusedAssetMarker*>(marker));
}
} // namespace

void MarkScriptReachableObjects(UnusedAssetMarker& marker)
{
    // Wrappers whose managed object is alive (a collected weak target is not).
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Object>(), objects);
    for (Object* object : objects)
        if (object->GetScriptingHandle().GetTarget() != nullptr)
            MarkInstanceID(object->GetInstanceID(), marker);

    constexpr int kCapacity = 1000;
    // The marker's address travels as untyped user data and must stay an UnusedAssetMarker
    // pointer, because MarkReported casts it back to that.
    void* state = SORVI_MONO.mono_sorvi_liveness_calculation_begin(GetCommonScriptingClasses().Object, kCapacity,
                                                                   &MarkReported, &marker);
    if (state == nullptr)
        return;
    // Statics are walked before the end call, which releases the state.
    SORVI_MONO.mono_sorvi_liveness_calculation_from_statics(state);
    SORVI_MONO.mono_sorvi_liveness_calculation_end(state);
}
