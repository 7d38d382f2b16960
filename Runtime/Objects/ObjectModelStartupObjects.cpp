/*
 * Registers three object-model singletons as deferred rows during static initialisation; this only
 * queues them, and the create pass builds them later.
 */
#include "Runtime/Objects/ObjectModelStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_ObjectModelManager = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_GlobalManagerArray = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_LoadedPlugins = MakeDeferredStaticRecord(kMemManager);

int RegisterRows()
{
    RegisterDeferredStaticRecord<ObjectModelManager>(s_ObjectModelManager);
    RegisterDeferredStaticRecord<GlobalManagerArray>(s_GlobalManagerArray);
    RegisterDeferredStaticRecord<LoadedNativePluginMap>(s_LoadedPlugins);
    return 0;
}

// Its initialiser runs RegisterRows, after the records above, which are initialised first.
[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace
