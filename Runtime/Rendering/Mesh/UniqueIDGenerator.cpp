/*
 * Registers one deferred static record during static initialisation, s_Record being defined before
 * the s_Row that uses it, and looks the generator up through it.
 */
#include "Runtime/Rendering/Mesh/UniqueIDGenerator.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemResource, "Managers", "UniqueIDGenerator");
[[maybe_unused]] const int s_Row = RegisterDeferredStaticRecord<UniqueIDGenerator>(s_Record);
} // namespace

UniqueIDGenerator* GetUniqueIDGenerator()
{
    return GetDeferredStaticInstance<UniqueIDGenerator>(s_Record);
}
