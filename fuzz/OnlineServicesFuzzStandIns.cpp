// The deployment's endpoints without the player shell: all empty.
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"

OnlineServicesEndpoints& GetOnlineServicesEndpoints()
{
    static OnlineServicesEndpoints endpoints;
    return endpoints;
}
