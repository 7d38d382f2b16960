#include "Runtime/OnlineServices/Analytics/CloudUserId.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/OnlineServices/Cloud/CloudService.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
constexpr const char* kAllZero = "00000000000000000000000000000000";
// Legacy files are small; anything larger is not one.
constexpr uint64_t kLegacyFileLimit = 1u << 20;

bool ReadWholeFile(const String& path, std::vector<char>& data)
{
    File file;
    if (!file.OpenPath(path.CStr(), kFileOpenRead))
        return false;
    const uint64_t length = file.GetLength();
    if (length > kLegacyFileLimit)
    {
        file.Close();
        return true;
    }
    data.resize(static_cast<size_t>(length));
    uint64_t read = 0;
    if (length != 0 && !file.Read(length, data.data(), &read))
        read = 0;
    data.resize(static_cast<size_t>(read));
    file.Close();
    return true;
}
} // namespace

String ReadLegacyUserId()
{
    const PlayerSettings* settings = GetPlayerSettings();
    const String project = settings != nullptr ? settings->cloudProjectId : String();
    const String base = GetCloudServicesBaseFolder();
    const String forms[] = {FormatString("%s/Sorvi/%s/Analytics/values", base.CStr(), project.CStr()),
                            FormatString("%s/Sorvi/%s/Cloud/Analytics/values", base.CStr(), project.CStr())};
    for (const String& path : forms)
    {
        std::vector<char> data;
        if (ReadWholeFile(path, data))
            return ExtractLegacyUserId(data.data(), data.size());
    }
    return String();
}

String GetCloudUserId(SorviConnectSettings& connect)
{
    if (!connect.m_CloudUserId.Empty())
        return connect.m_CloudUserId;
    AnalyticsPreferencesInterface& preferences = AnalyticsPreferencesSeam().Get();
    connect.m_CloudUserId = preferences.GetString(kCloudUserIdKey);
    if (!connect.m_CloudUserId.Empty() && !(connect.m_CloudUserId == kAllZero))
        return connect.m_CloudUserId;
    connect.m_CloudUserId = ReadLegacyUserId();
    if (connect.m_CloudUserId.Empty())
    {
        GUID guid;
        guid.Init();
        connect.m_CloudUserId = GUIDToString(guid);
    }
    preferences.SetString(kCloudUserIdKey, connect.m_CloudUserId);
    return connect.m_CloudUserId;
}
