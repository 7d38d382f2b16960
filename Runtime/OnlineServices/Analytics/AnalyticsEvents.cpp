#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"

#include <ctime>

#include <xxhash.h>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Mono/Json/JsonWriteTransfer.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Runtime/OnlineServices/Analytics/DeviceCapabilityBits.h"
#include "Runtime/OnlineServices/Analytics/ApplicationIdentity.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
constexpr const char* kLanguageCodes[40] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl",
                                            "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
                                            "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro",
                                            "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi"};

// Writes a member only when its text is not empty (or its number not zero).
template <class T> void WriteWhenSet(JsonWriteTransfer& transfer, const T& value, const char* name)
{
    if constexpr (std::is_same_v<T, String>)
    {
        if (value.Empty())
            return;
    }
    else if (value == T())
        return;
    WriteMember(transfer, value, name);
}

template <class T> void Write(JsonWriteTransfer& transfer, const T& value, const char* name)
{
    WriteMember(transfer, value, name);
}

void WriteTexts(JsonWriteTransfer& transfer, const std::vector<String>& texts, const char* name)
{
    if (texts.empty())
        return;
    JsonValue* parent = transfer.GetCurrentNode();
    JsonValue array(rapidjson::kArrayType);
    for (const String& text : texts)
        array.PushBack(JsonValue(text.CStr(), transfer.GetDocument().GetAllocator()),
                       transfer.GetDocument().GetAllocator());
    transfer.AddToParent(*parent, name, array);
}

// Writes the members that fill runs inside a nested object named name.
template <class Fill> void WriteObject(JsonWriteTransfer& transfer, const char* name, Fill fill)
{
    JsonValue* parent = transfer.GetCurrentNode();
    JsonValue object(rapidjson::kObjectType);
    transfer.SetCurrentNode(&object);
    fill();
    transfer.SetCurrentNode(parent);
    transfer.AddToParent(*parent, name, object);
}

String VRText(void (VRDeviceInterface::*get)(String&))
{
    String text;
    if (VRDeviceInterface* vr = GetVRDeviceInterface())
        (vr->*get)(text);
    return text;
}
} // namespace

String GetLanguageCodeOfLanguage(int language)
{
    return language >= 0 && language < 40 ? String(kLanguageCodes[language]) : String();
}

String GetLanguageCode()
{
    return GetLanguageCodeOfLanguage(GetSystemLanguage());
}

String SerializeHeader(const AnalyticsHeader& header)
{
    JsonWriteTransfer transfer(0);
    Write(transfer, header.appid, "appid");
    Write(transfer, header.userid, "userid");
    Write(transfer, header.sessionid, "sessionid");
    Write(transfer, header.platform, "platform");
    Write(transfer, header.platformid, "platformid");
    Write(transfer, header.sdk_ver, "sdk_ver");
    WriteWhenSet(transfer, header.debug_device, "debug_device");
    WriteWhenSet(transfer, header.localprojectid, "localprojectid");
    WriteWhenSet(transfer, header.build_guid, "build_guid");
    WriteWhenSet(transfer, header.deviceid, "deviceid");
    String text;
    JsonDocumentToText(transfer, text, false);
    return text;
}

void AppVersionEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudEvent::Transfer(transfer);
    WriteWhenSet(transfer, sorvi_ver, "sorvi_ver");
    WriteWhenSet(transfer, app_ver, "app_ver");
}

void AppRunningEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudEvent::Transfer(transfer);
    Write(transfer, duration, "duration");
    WriteWhenSet(transfer, focus_duration, "focus_duration");
    WriteWhenSet(transfer, play_duration, "play_duration");
    WriteWhenSet(transfer, user_duration, "user_duration");
    Write(transfer, local_time_offset, "local_time_offset");
}

int32_t GetLocalTimeOffsetMs()
{
    const time_t now = std::time(nullptr);
    std::tm fields = {};
    gmtime_r(&now, &fields);
    fields.tm_isdst = 0;
    const time_t asLocal = std::mktime(&fields);
    return static_cast<int32_t>((static_cast<int64_t>(asLocal) - static_cast<int64_t>(now)) * 1000);
}

void DeviceInfo::FillIdentity()
{
    const BuildSettings* build = GetBuildSettings();
    os_ver = GetOperatingSystemName();
    app_ver = GetApplicationIdentity().GetVersion();
    engine_ver = kAnalyticsEngineVersion;
    rooted_jailbroken = GetApplicationIdentity().GetSandboxType() == 3;
    debug_build = build != nullptr && build->isDebugBuild;
    vr_device_name = VRText(&VRDeviceInterface::GetDeviceName);
    vr_device_model = VRText(&VRDeviceInterface::GetModelName);
    device_info_hash = ComputeHash();
}

uint32_t DeviceInfo::ComputeHash() const
{
    const String text =
        FormatString("%s%s%s%d%d%s%s", os_ver.CStr(), app_ver.CStr(), engine_ver.CStr(), rooted_jailbroken ? 1 : 0,
                     debug_build ? 1 : 0, vr_device_name.CStr(), vr_device_model.CStr());
    return XXH32(text.CStr(), text.Length(), 0x8F37154Bu);
}

void DeviceInfo::FillDescription()
{
    static constexpr const char* kInstallModes[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor"};
    const BuildSettings* build = GetBuildSettings();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (build != nullptr)
    {
        vr_devices.assign(build->enabledVRDevices.begin(), build->enabledVRDevices.end());
        build_tags.assign(build->buildTags.begin(), build->buildTags.end());
        app_build_ver = build->m_Version;
    }
    make = GetPlatformName();
    model = GetDeviceModel();
    cpu = GetProcessorName();
    cpu_count = static_cast<uint32_t>(GetProcessorCount());
    cpu_freq = static_cast<uint32_t>(GetProcessorFrequencyMHz());
    ram = static_cast<uint32_t>(GetPhysicalMemoryMB());
    vram = static_cast<uint32_t>(caps.videoMemoryMB);
    int width = 0, height = 0;
    if (ScreenManager* display = GetScreenManager())
    {
        const Resolution current = display->GetCurrentResolution();
        width = current.width;
        height = current.height;
        dpi = static_cast<uint32_t>(display->GetDPI());
    }
    screen = FormatString("%i x %i", width, height);
    platformid = kAnalyticsPlatformId;
    lang = GetLanguageCode();
    sensors = GetSensorBits(IsTouchInputAvailable());
    flags = GetProcessorFlagBits(caps);
    deviceid = GetDeviceUniqueIdentifier();
    app_name = GetApplicationIdentity().GetBundleIdentifier();
    const int32_t mode = GetApplicationIdentity().GetInstallationKind();
    app_install_mode = mode >= 1 && mode <= 5 ? kInstallModes[mode] : "";
    app_install_store = GetApplicationIdentity().GetInstallerName();
    gfx_name = caps.rendererString;
    gfx_vendor = caps.vendorString;
    gfx_ver = caps.fixedVersionString;
    gfx_driver = caps.driverVersionString;
    const size_t at = gfx_driver.Empty() ? String::npos : gfx_ver.Find(gfx_driver.CStr());
    if (at != String::npos && at > 1)
        gfx_ver = String(gfx_ver.CStr(), at - 1, kMemString);
    gfx_shader = static_cast<uint32_t>(caps.shaderCaps);
    gfx_api = static_cast<uint32_t>(caps.rendererID);
    gfx_tex = GetGfxTextureFormatBits(caps);
    gfx_rt = GetGfxRenderTextureFormatBits(caps);
    gfx_flags = GetGfxFlagBits(caps, GetGfxThreadingMode() == kGfxThreadingThreaded);
}

void DeviceInfoEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudEvent::Transfer(transfer);
    if (advertisingForm)
    {
        Write(transfer, adsid, "adsid");
        Write(transfer, ads_tracking, "ads_tracking");
        return;
    }
    Write(transfer, info.os_ver, "os_ver");
    Write(transfer, info.app_ver, "app_ver");
    Write(transfer, info.engine_ver, "engine_ver");
    Write(transfer, info.rooted_jailbroken, "rooted_jailbroken");
    Write(transfer, info.debug_build, "debug_build");
    WriteWhenSet(transfer, info.vr_device_name, "vr_device_name");
    WriteWhenSet(transfer, info.vr_device_model, "vr_device_model");
    WriteTexts(transfer, info.vr_devices, "vr_devices");
    WriteTexts(transfer, info.build_tags, "build_tags");
    Write(transfer, info.device_info_hash, "device_info_hash");
    Write(transfer, info.make, "make");
    Write(transfer, info.model, "model");
    Write(transfer, info.cpu, "cpu");
    Write(transfer, info.cpu_count, "cpu_count");
    Write(transfer, info.cpu_freq, "cpu_freq");
    Write(transfer, info.ram, "ram");
    Write(transfer, info.vram, "vram");
    Write(transfer, info.screen, "screen");
    Write(transfer, info.dpi, "dpi");
    Write(transfer, info.platformid, "platformid");
    Write(transfer, info.lang, "lang");
    Write(transfer, info.sensors, "sensors");
    Write(transfer, info.flags, "flags");
    Write(transfer, info.deviceid, "deviceid");
    Write(transfer, info.app_name, "app_name");
    Write(transfer, info.app_install_mode, "app_install_mode");
    Write(transfer, info.app_install_store, "app_install_store");
    Write(transfer, info.app_build_ver, "app_build_ver");
    Write(transfer, info.gfx_name, "gfx_name");
    Write(transfer, info.gfx_vendor, "gfx_vendor");
    Write(transfer, info.gfx_ver, "gfx_ver");
    Write(transfer, info.gfx_driver, "gfx_driver");
    Write(transfer, info.gfx_shader, "gfx_shader");
    Write(transfer, info.gfx_api, "gfx_api");
    Write(transfer, info.gfx_tex, "gfx_tex");
    Write(transfer, info.gfx_rt, "gfx_rt");
    Write(transfer, info.gfx_flags, "gfx_flags");
}

void UserInfoEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudEvent::Transfer(transfer);
    WriteWhenSet(transfer, custom_userid, "custom_userid");
    WriteWhenSet(transfer, sex, "sex");
    WriteWhenSet(transfer, birth_year, "birth_year");
}

void TransactionEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudEvent::Transfer(transfer);
    Write(transfer, productid, "productid");
    Write(transfer, amount, "amount");
    Write(transfer, currency, "currency");
    Write(transfer, transactionid, "transactionid");
    Write(transfer, iap_service, "iap_service");
    if (receiptData.Empty() && signature.Empty())
        return;
    WriteObject(transfer, "receipt",
                [&]
                {
                    WriteWhenSet(transfer, receiptData, "data");
                    WriteWhenSet(transfer, signature, "signature");
                });
}

bool CustomEventData::Add(const String& name, Value value, size_t size)
{
    if (m_Values.count(name) != 0)
        return false;
    m_Values.emplace(name, std::move(value));
    m_Order.push_back(name);
    m_Size += name.Length() + size;
    return true;
}

bool CustomEventData::AddString(const String& name, const String& value)
{
    Value v;
    v.kind = kString;
    v.text = value;
    return Add(name, std::move(v), value.Length());
}

bool CustomEventData::AddBool(const String& name, bool value)
{
    Value v;
    v.kind = kBool;
    v.integer = value ? 1 : 0;
    return Add(name, std::move(v), 1);
}

bool CustomEventData::AddInt32(const String& name, int32_t value)
{
    Value v;
    v.kind = kInt;
    v.integer = value;
    return Add(name, std::move(v), 4);
}

bool CustomEventData::AddUInt32(const String& name, uint32_t value)
{
    Value v;
    v.kind = kUInt;
    v.unsignedInteger = value;
    return Add(name, std::move(v), 4);
}

bool CustomEventData::AddInt64(const String& name, int64_t value)
{
    Value v;
    v.kind = kInt64;
    v.integer = value;
    return Add(name, std::move(v), 8);
}

bool CustomEventData::AddDouble(const String& name, double value)
{
    Value v;
    v.kind = kDouble;
    v.number = value;
    return Add(name, std::move(v), 8);
}

void CustomEventData::WriteParameters(JsonWriteTransfer& transfer) const
{
    for (const String& name : m_Order)
    {
        const Value& v = m_Values.at(name);
        switch (v.kind)
        {
        case kInt:
            Write(transfer, static_cast<int32_t>(v.integer), name.CStr());
            break;
        case kUInt:
            Write(transfer, static_cast<uint32_t>(v.unsignedInteger), name.CStr());
            break;
        case kInt64:
            Write(transfer, v.integer, name.CStr());
            break;
        case kDouble:
            Write(transfer, v.number, name.CStr());
            break;
        case kBool:
            Write(transfer, v.integer != 0, name.CStr());
            break;
        case kString:
            Write(transfer, v.text, name.CStr());
            break;
        }
    }
}

void CustomEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudEvent::Transfer(transfer);
    Write(transfer, m_Data.GetName(), "name");
    if (m_Data.GetCount() != 0)
        WriteObject(transfer, "custom_params", [&] { m_Data.WriteParameters(transfer); });
}
