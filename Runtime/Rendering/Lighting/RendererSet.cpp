/*
 * Registers a deferred start-up record for RendererSet and hands out the instance that is held
 * through that same record.
 */
#include "Runtime/Rendering/Lighting/RendererSet.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemRenderer);
[[maybe_unused]] const int s_Row = RegisterDeferredStaticRecord<RendererSet>(s_Record);
} // namespace

RendererSet* GetProjectorRendererSet()
{
    return GetDeferredStaticInstance<RendererSet>(s_Record);
}
