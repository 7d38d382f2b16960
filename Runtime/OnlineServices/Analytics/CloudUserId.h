#pragma once

#include <cstddef>

#include "Runtime/Foundation/Strings/String.h"

class SorviConnectSettings;

// The per-user identity of the player towards the cloud services: cached in
// the connect settings, kept in the preference "sorvi.cloud_userid", taken
// over from an older analytics storage when there is one, else a new GUID.
String GetCloudUserId(SorviConnectSettings& connect);

// The value of the "userid" member in the text of a legacy "values" file
// (from after its opening quote to the next quote, or the end); empty when
// the member is missing.
String ExtractLegacyUserId(const char* data, size_t size);
// The identifier of the legacy "values" file of the project, or empty.
String ReadLegacyUserId();

constexpr const char* kCloudUserIdKey = "sorvi.cloud_userid";
