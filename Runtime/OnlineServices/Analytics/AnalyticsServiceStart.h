#pragma once

#include "Runtime/Foundation/Strings/String.h"

// The application identifier the analytics service runs under: the cloud
// project, else "local." and the product GUID.
String GetAnalyticsApplicationIdentifier();

// Once the player runs: with connect settings in the project, and in test
// mode or an interactive run, the Analytics cloud service is obtained and
// initialised (its folder appears below the data home). Once per process.
void StartAnalyticsCloudServiceOnce();
