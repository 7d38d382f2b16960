// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsHandler.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/OnlineServices/Cloud/CloudWebServicesManager.h"
#include "Runtime/OnlineServices/Reports/ConnectBindings.h"
#include "Runtime/OnlineServices/Reports/CrashReportManager.h"
#include "Runtime/OnlineServices/Reports/PerformanceReportingManager.h"
#include "Runtime/OnlineServices/Reports/SorviAdsManager.h"

namespace
{
void RegisterOnlineServicesClasses(TypeRegistry& registry)
{
    SorviAdsManager::RegisterClass(registry);
    SorviAnalyticsManager::RegisterClass(registry);
    CrashReportManager::RegisterClass(registry);
    PerformanceReportingManager::RegisterClass(registry);
    CloudWebServicesManager::RegisterClass(registry);
    SorviConnectSettings::RegisterClass(registry);
}
} // namespace

void RegisterOnlineServicesArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterOnlineServicesClasses);
    ProvideConnectBindings();
}
