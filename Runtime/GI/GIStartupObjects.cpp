#include "Runtime/GI/GIStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_Manager = MakeDeferredStaticRecord(kMemGI);
DeferredStaticRecord s_OnDemand = MakeDeferredStaticRecord(kMemManager);
bool s_Started = false;

int RegisterRows()
{
    RegisterDeferredStaticRecord<GIManager>(s_Manager);
    RegisterDeferredStaticRecordOnDemand<GIOnDemandState>(s_OnDemand);
    RegisterDeferredStaticFunction([](void*) { s_Started = true; }, nullptr, kDeferredOrderNormal, nullptr);
    return 0;
}

[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

GIManager* GetGIManager()
{
    return GetDeferredStaticInstance<GIManager>(s_Manager);
}

GIOnDemandState* GetGIOnDemandState(bool create)
{
    if (create)
        CreateDeferredStaticRecord<GIOnDemandState>(&s_OnDemand);
    return GetDeferredStaticInstance<GIOnDemandState>(s_OnDemand);
}

bool IsGIModuleStarted()
{
    return s_Started;
}
