/*
 * Sets up the start-up rows that build and hold the analytics and hardware-report singletons. Each
 * singleton has a file-local record, and a registration function that runs during static
 * initialisation ties that record to its type. The reference getters first run creation on their
 * record and then dereference the instance, so they can be called before the start-up pass. The
 * dispatch queue getter skips creation and can return null.
 */
#include "Runtime/OnlineServices/OnlineServicesStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/OnlineServices/Analytics/AdvertisingIdentifierQueue.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/ApplicationIdentity.h"
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/OnlineServices/Reports/PerformanceReportingManager.h"

namespace
{
// The two queues take the manager memory label, the other five rows the default one.
DeferredStaticRecord s_EventQueue = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_DispatchQueue = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_Session = MakeDeferredStaticRecord(kMemDefault);
DeferredStaticRecord s_Tracker = MakeDeferredStaticRecord(kMemDefault);
DeferredStaticRecord s_HardwareStats = MakeDeferredStaticRecord(kMemDefault);
DeferredStaticRecord s_Identity = MakeDeferredStaticRecord(kMemDefault);
DeferredStaticRecord s_AdvertisingIdentifier = MakeDeferredStaticRecord(kMemDefault);

int RegisterRows()
{
    RegisterDeferredStaticRecord<AnalyticsEventQueue>(s_EventQueue);
    RegisterDeferredStaticRecord<AnalyticsDispatchQueue>(s_DispatchQueue);
    RegisterDeferredStaticRecord<AnalyticsSessionServiceRow>(s_Session);
    RegisterDeferredStaticRecord<PlayerSessionTracker>(s_Tracker);
    RegisterDeferredStaticRecord<HardwareStatsReport>(s_HardwareStats);
    RegisterDeferredStaticRecord<ApplicationIdentity>(s_Identity);
    RegisterDeferredStaticRecord<AdvertisingIdentifierQueue>(s_AdvertisingIdentifier);
    return 0;
}

// Globals in one source file are initialised from top to bottom, so this line has to stay below
// the records it registers. The returned 0 exists just to give the constant an initialiser that
// runs the function.
[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

AnalyticsDispatchQueue* GetAnalyticsDispatchQueue()
{
    return GetDeferredStaticInstance<AnalyticsDispatchQueue>(s_DispatchQueue);
}

AnalyticsSessionServiceRow::~AnalyticsSessionServiceRow()
{
    // The row holds no data; its destruction is the event that ends the session service.
    DestroyAnalyticsSessionService();
}

PlayerSessionTracker& GetPlayerSessionTracker()
{
    // Creation has to come first, because the next line dereferences the instance without a null
    // check.
    CreateDeferredStaticRecord<PlayerSessionTracker>(&s_Tracker);
    return *GetDeferredStaticInstance<PlayerSessionTracker>(s_Tracker);
}

HardwareStatsReport& GetHardwareStatsReport()
{
    CreateDeferredStaticRecord<HardwareStatsReport>(&s_HardwareStats);
    return *GetDeferredStaticInstance<HardwareStatsReport>(s_HardwareStats);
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
