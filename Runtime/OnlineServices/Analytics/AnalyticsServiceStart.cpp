#include "Runtime/OnlineServices/Analytics/AnalyticsServiceStart.h"

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/OnlineServices/Cloud/CloudWebServicesManager.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

void StartAnalyticsCloudServiceOnce()
{
    // Only the player's own run starts it, never a program that merely loads a project.
    if (!GetPlayerState().playerRunning || GetAnalyticsSessionService() != nullptr)
        return;
    if (GetSorviConnectSettings() == nullptr || GetCloudWebServicesManager() == nullptr)
        return;
    CreateAnalyticsSessionService();
}
