#include "Runtime/OnlineServices/Analytics/ApplicationIdentity.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
String PlayerSettingText(String PlayerSettings::*field)
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->*field : String();
}

std::vector<String>& HiddenOptions()
{
    static std::vector<String> options;
    return options;
}

bool IsHiddenOption(const char* argument)
{
    if (argument == nullptr || argument[0] != '-')
        return false;
    for (const String& option : HiddenOptions())
        if (CaseInsensitiveCompare(argument + 1, option.CStr()) == 0)
            return true;
    return false;
}
} // namespace

String ApplicationIdentity::GetVersion() const
{
    return PlayerSettingText(&PlayerSettings::bundleVersion);
}

String ApplicationIdentity::GetBundleIdentifier() const
{
    return PlayerSettingText(&PlayerSettings::bundleIdentifier);
}

String ApplicationIdentity::GetCompanyProductName() const
{
    return FormatString("%s.%s", PlayerSettingText(&PlayerSettings::companyName).CStr(),
                        PlayerSettingText(&PlayerSettings::productName).CStr());
}

String ApplicationIdentity::GetCloudProjectId() const
{
    return PlayerSettingText(&PlayerSettings::cloudProjectId);
}

void SetHiddenCommandLineOptions(std::vector<String> options)
{
    HiddenOptions() = std::move(options);
}

void PrintCommandLine()
{
    const int count = GetCommandLineArgumentCount();
    bool hideNext = false;
    for (int i = 0; i < count; ++i)
    {
        const char* argument = GetCommandLineArgument(i);
        if (hideNext)
            PrintfConsole("(hidden)\n");
        else
            PrintfConsole("%s\n", argument != nullptr ? argument : "");
        hideNext = IsHiddenOption(argument);
    }
}
