#include "Runtime/OnlineServices/OnlineServicesStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_EventQueue = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_DispatchQueue = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_Session = MakeDeferredStaticRecord(kMemDefault);
DeferredStaticRecord s_State = MakeDeferredStaticRecord(kMemDefault);
DeferredStaticRecord s_Ads = MakeDeferredStaticRecord(kMemDefault);

int RegisterRows()
{
    RegisterDeferredStaticRecord<AnalyticsEventQueue>(s_EventQueue);
    RegisterDeferredStaticRecord<AnalyticsDispatchQueue>(s_DispatchQueue);
    RegisterDeferredStaticRecordOnDemand<AnalyticsSession>(s_Session);
    RegisterDeferredStaticRecord<AnalyticsState>(s_State);
    RegisterDeferredStaticRecord<AdsManager>(s_Ads);
    return 0;
}

[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

AnalyticsEventQueue* GetAnalyticsEventQueue()
{
    return GetDeferredStaticInstance<AnalyticsEventQueue>(s_EventQueue);
}

AnalyticsDispatchQueue* GetAnalyticsDispatchQueue()
{
    return GetDeferredStaticInstance<AnalyticsDispatchQueue>(s_DispatchQueue);
}

AnalyticsSession* GetAnalyticsSession(bool create)
{
    if (create)
        CreateDeferredStaticRecord<AnalyticsSession>(&s_Session);
    return GetDeferredStaticInstance<AnalyticsSession>(s_Session);
}

AnalyticsState* GetAnalyticsState()
{
    return GetDeferredStaticInstance<AnalyticsState>(s_State);
}

AdsManager* GetAdsManager()
{
    return GetDeferredStaticInstance<AdsManager>(s_Ads);
}
