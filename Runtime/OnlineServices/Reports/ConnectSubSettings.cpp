/*
 * Holds the ads record's out-of-line behaviour: restoring defaults, switching platforms in a bit
 * mask, and storing a game id for iOS or Android. The ads record lives inside the connect
 * settings, so its accessor looks those up first.
 */
#include "Runtime/OnlineServices/Reports/ConnectSubSettings.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"

void SorviAdsSettings::Reset()
{
    m_Enabled = false;
    // These values repeat the member initialisers in the header and have to change with them.
    m_EnabledPlatforms = 0xFFFFFFFFu;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    m_IosGameId.Clear();
    m_AndroidGameId.Clear();
}

void SorviAdsSettings::SetPlatformEnabled(int platform, bool enabled)
{
    if (enabled)
        m_EnabledPlatforms |= PlatformBit(platform);
    else
        m_EnabledPlatforms &= ~PlatformBit(platform);
}

String SorviAdsSettings::GetGameId(int platform) const
{
    if (platform == kIosPlatform)
        return m_IosGameId;
    if (platform == kAndroidPlatform)
        return m_AndroidGameId;
    ErrorString("Error: Trying to get gameId on unsupported platform");
    return String();
}

void SorviAdsSettings::SetGameId(int platform, const String& gameId)
{
    if (platform == kIosPlatform)
        m_IosGameId = gameId;
    else if (platform == kAndroidPlatform)
        m_AndroidGameId = gameId;
    else
        ErrorString("Error: Trying to set gameId on unsupported platform");
}

SorviAdsSettings* GetSorviAdsSettings()
{
    SorviConnectSettings* settings = GetSorviConnectSettings();
    // The pointer leads into the settings object, so it is valid no longer than that object.
    return settings != nullptr ? &settings->m_SorviAdsSettings : nullptr;
}
