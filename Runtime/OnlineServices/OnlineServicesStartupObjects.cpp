#include "Runtime/OnlineServices/OnlineServicesStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/OnlineServices/Analytics/AdvertisingIdentifierQueue.h"
#include "Runtime/OnlineServices/Analytics/ApplicationIdentity.h"

namespace
{
DeferredStaticRecord s_EventQueue = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_DispatchQueue = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_Session = MakeDeferredStaticRecord(kMemDefault);
DeferredStaticRecord s_Identity = MakeDeferredStaticRecord(kMemDefault);
DeferredStaticRecord s_AdvertisingIdentifier = MakeDeferredStaticRecord(kMemDefault);

int RegisterRows()
{
    RegisterDeferredStaticRecord<AnalyticsEventQueue>(s_EventQueue);
    RegisterDeferredStaticRecord<AnalyticsDispatchQueue>(s_DispatchQueue);
    RegisterDeferredStaticRecordOnDemand<AnalyticsSession>(s_Session);
    RegisterDeferredStaticRecord<ApplicationIdentity>(s_Identity);
    RegisterDeferredStaticRecord<AdvertisingIdentifierQueue>(s_AdvertisingIdentifier);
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

ApplicationIdentity& GetApplicationIdentity()
{
    CreateDeferredStaticRecord<ApplicationIdentity>(&s_Identity);
    return *GetDeferredStaticInstance<ApplicationIdentity>(s_Identity);
}

AdvertisingIdentifierQueue& GetAdvertisingIdentifierQueue()
{
    CreateDeferredStaticRecord<AdvertisingIdentifierQueue>(&s_AdvertisingIdentifier);
    return *GetDeferredStaticInstance<AdvertisingIdentifierQueue>(s_AdvertisingIdentifier);
}
