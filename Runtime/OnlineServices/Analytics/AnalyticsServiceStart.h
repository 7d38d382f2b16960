#pragma once

#include "Runtime/Foundation/Strings/String.h"

// Once the player runs with connect settings in the project: the analytics
// session service is created (it starts with the player session, in test
// mode or an interactive run). Once per process.
void StartAnalyticsCloudServiceOnce();
