/*
 * Reports two separate things: how long scenes take to load, as analytics events, and a summary of
 * the machine's hardware, as a form post. For the first, the manager waits for a session start,
 * subscribes to scene load timings and lets the "performance" configuration section switch
 * recording on or off. For the second, the report object subscribes when it is constructed, and
 * the sender runs once the global managers are loaded. The sender checks the settings and a stored
 * mark, builds the encoded body, and hands the running request to the report object, which keeps
 * it until it is replaced or destroyed.
 */
#include "Runtime/OnlineServices/Reports/PerformanceReportingManager.h"

#include <cstring>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Hashing/MD5.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Mono/Json/JsonReadTransfer.h"
#include "Runtime/Mono/Json/JsonWriteTransfer.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/ApplicationIdentity.h"
#include "Runtime/OnlineServices/Analytics/CloudUserId.h"
#include "Runtime/OnlineServices/Analytics/ConfigSectionRegistry.h"
#include "Runtime/OnlineServices/Analytics/DeviceCapabilityBits.h"
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Startup/PlayerMain.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/WebRequest/WWWCurl.h"

namespace
{
// The callback lists carry the manager as a const void pointer, so these adapters cast it back and
// forward just the arguments the manager uses.
void OnSessionStateForPerformance(const void* manager, int32_t state, uint32_t, uint32_t, uint32_t, uint32_t)
{
    const_cast<PerformanceReportingManager*>(static_cast<const PerformanceReportingManager*>(manager))
        ->OnSessionState(state);
}

void OnSceneLoadTiming(const void* manager, float background, float integration, float timeSliced, float total,
                       const String& sceneName)
{
    const_cast<PerformanceReportingManager*>(static_cast<const PerformanceReportingManager*>(manager))
        ->OnSceneLoaded(background, integration, timeSliced, total, sceneName);
}

void OnPerformanceSection(const void* manager, const String& name, JsonReadTransfer& reader)
{
    // The name is checked here as well, so a call for any other section changes nothing.
    if (name == "performance")
        const_cast<PerformanceReportingManager*>(static_cast<const PerformanceReportingManager*>(manager))
            ->ReadPerformanceSection(reader);
}
} // namespace

void SceneLoadingTimeEvent::Transfer(JsonWriteTransfer& transfer)
{
    // The fields of the base event are written first, before those of the scene load.
    CloudEvent::Transfer(transfer);
    WriteMember(transfer, scene_name, "scene_name");
    WriteMember(transfer, background_time, "background_time");
    WriteMember(transfer, integrate_time, "integrate_time");
    WriteMember(transfer, ts_integrate_time, "ts_integrate_time");
    WriteMember(transfer, total_time, "total_time");
}

PerformanceReportingManager::PerformanceReportingManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // Registering with this as user data ties the entry to one instance; Stop has to pass the same
    // function and pointer to remove it.
    GetPlayerSessionStateCallbacks().Register(nullptr, &OnSessionStateForPerformance, this);
}

PerformanceReportingManager::~PerformanceReportingManager()
{
    // Stop drops the callback entries and the registry reference, both of which would otherwise
    // outlive the object they point to or belong to.
    Stop();
}

void PerformanceReportingManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{305, "PerformanceReportingManager"};
    info.facts.globalManagerSlot = kPerformanceReportingManagerSlot;
    RegisterObjectClass<PerformanceReportingManager>(registry, info);
}

void PerformanceReportingManager::OnSessionState(int32_t state)
{
    const SorviConnectSettings* connect = GetSorviConnectSettings();
    // Either switch is enough, so scene timing also starts in a project that enables analytics
    // alone. Without connect settings nothing starts.
    if (state == PlayerSessionTracker::kStarted && connect != nullptr &&
        (connect->m_SorviAnalyticsSettings.m_Enabled || connect->m_PerformanceReportingSettings.m_Enabled))
        Start();
}

void PerformanceReportingManager::Start()
{
    // A second session start must not add the timing callback twice.
    if (m_Started)
        return;
    m_Started = true;
    // A failed registration is logged but does not stop the rest: the manager still counts as
    // started and goes on to the configuration section.
    if (!GetSceneLoadTimingCallbacks().Register(nullptr, &OnSceneLoadTiming, this))
        ErrorString("Callback registration failed. Increase kMaxCallback.");
    AnalyticsSessionService* service = GetAnalyticsSessionService();
    if (m_Registry == nullptr && service != nullptr)
    {
        m_Registry = &service->GetRegistry();
        // The manager holds its own reference to the registry, so Stop can still unregister the
        // section and does not have to ask the session service for it. A non-null m_Registry
        // therefore means that there is a section to remove and a reference to give back.
        m_Registry->AddRef();
        RegisterSection(*m_Registry, "performance", &OnPerformanceSection, this, m_SectionRegistered);
    }
}

void PerformanceReportingManager::Stop()
{
    // The session entry has its own flag because it exists from construction, before Start. It is
    // removed even if the manager was not started, and just once if Stop runs again. After that,
    // session changes no longer reach this manager.
    if (m_RegisteredOnSessionList)
    {
        GetPlayerSessionStateCallbacks().Unregister(&OnSessionStateForPerformance, this);
        m_RegisteredOnSessionList = false;
    }
    if (!m_Started)
        return;
    GetSceneLoadTimingCallbacks().Unregister(&OnSceneLoadTiming, this);
    if (m_Registry != nullptr)
    {
        // The section is removed while the reference is still held; releasing first could free the
        // registry before this call.
        UnregisterSection(*m_Registry, "performance", &OnPerformanceSection, this, m_SectionRegistered);
        m_Registry->Release();
        m_Registry = nullptr;
    }
    m_Started = false;
}

void PerformanceReportingManager::OnSceneLoaded(float background, float integration, float timeSlicedIntegration,
                                                float total, const String& sceneName)
{
    AnalyticsSessionService* service = GetAnalyticsSessionService();
    // Timings are dropped when the configuration has switched recording off or when no session
    // service exists to take the event.
    if (!m_Enabled || service == nullptr)
        return;
    SceneLoadingTimeEvent event;
    event.scene_name = sceneName;
    event.background_time = background;
    event.integrate_time = integration;
    event.ts_integrate_time = timeSlicedIntegration;
    event.total_time = total;
    service->RecordEvent(event, "perf", 1, false);
}

void PerformanceReportingManager::ReadPerformanceSection(JsonReadTransfer& reader)
{
    // If the section cannot be entered, m_Enabled keeps its earlier value.
    if (EnterSection(reader, "performance"))
        reader.Transfer(m_Enabled, "enabled");
}

String UrlEncodeFormValue(const String& value)
{
    // The plus sign is in this list because a space is written as "+"; encoding a real plus as
    // "%2b" keeps the two apart. The percent sign is listed for the same reason, as it opens an
    // escape.
    static constexpr char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    static constexpr char kHex[] = "0123456789abcdef";
    String out;
    for (size_t i = 0; i < value.Length(); ++i)
    {
        // The unsigned type matters: bytes above 127 would be negative in a signed char and would
        // index kHex out of range.
        const unsigned char c = static_cast<unsigned char>(value.CStr()[i]);
        if (c == ' ')
            out.Append('+');
        else if (c >= 32 && c <= 126 && std::strchr(kReserved, c) == nullptr)
            out.Append(static_cast<char>(c));
        else
        {
            // Each byte is escaped by itself, high half first. A slash (0x2f) becomes "%2f", and a
            // two-byte UTF-8 character such as C3 A9 becomes "%c3%a9", so "a b/c" comes out as
            // "a+b%2fc".
            out.Append('%');
            out.Append(kHex[c >> 4]);
            out.Append(kHex[c & 15]);
        }
    }
    return out;
}

String BuildHardwareStatsBody()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Kept in locals because the same text goes into the form fields and later, unencoded, into
    // the digest.
    const String os = GetOperatingSystemName();
    const String cpu = GetProcessorName();
    String body;
    body += "os=";
    body += UrlEncodeFormValue(os);
    body += "&cpu=";
    body += UrlEncodeFormValue(cpu);
    body += "&gfxname=";
    body += UrlEncodeFormValue(caps.rendererString);
    body += "&gfxvendor=";
    body += UrlEncodeFormValue(caps.vendorString);
    body += "&gfxversion=";
    body += UrlEncodeFormValue(caps.fixedVersionString);
    body += "&gfxdriver=";
    body += UrlEncodeFormValue(caps.driverVersionString);
    body += FormatString("&gfxshader=%i", caps.shaderCaps);
    // The field is left out altogether until a graphics device exists.
    if (IsGfxDeviceCreated())
        body += FormatString("&gfxapi=%i", caps.rendererID);
    body += FormatString("&gfxtex=%u&gfxrt=%u&gfxflags=%u", GetGfxTextureFormatBits(caps),
                         GetGfxRenderTextureFormatBits(caps),
                         GetGfxFlagBits(caps, GetGfxThreadingMode() == kGfxThreadingThreaded));
    body += FormatString("&cpucount=%i&cpufreq=%i&ram=%i&vram=%i", GetProcessorCount(), GetProcessorFrequencyMHz(),
                         GetPhysicalMemoryMB(), static_cast<int>(caps.videoMemoryMB));
    // Without a screen manager these zeros are sent, so the screen field reads "0 x 0" before
    // encoding.
    int width = 0, height = 0, dpi = 0;
    if (ScreenManager* screen = GetScreenManager())
    {
        const Resolution current = screen->GetCurrentResolution();
        width = current.width;
        height = current.height;
        dpi = static_cast<int>(screen->GetDPI());
    }
    body += "&screen=";
    // The spaces make encoding necessary: 1920 by 1080 is sent as "1920+x+1080".
    body += UrlEncodeFormValue(FormatString("%i x %i", width, height));
    body += FormatString("&dpi=%i&platform=%i", dpi, static_cast<int>(kAnalyticsPlatformId));
    body += "&lang=";
    body += UrlEncodeFormValue(GetLanguageCode());
    body += FormatString("&sensors=%u&flags=%u", GetSensorBits(IsTouchInputAvailable()), GetProcessorFlagBits(caps));
    // The digest ties the main fields to the salt the endpoint knows.
    Md5Context md5;
    Md5Init(&md5);
    // The order is part of the result, since the parts are hashed one after another as a single
    // run of bytes. They are the raw strings, not the form-encoded ones, so a receiver has to
    // decode the fields before it computes the same digest.
    const String parts[] = {GetOnlineServicesEndpoints().hardwareStatsSalt,
                            os,
                            cpu,
                            caps.rendererString,
                            caps.vendorString,
                            caps.fixedVersionString};
    for (const String& part : parts)
        Md5Update(&md5, part.CStr(), part.Length());
    uint8_t digest[16];
    Md5Final(&md5, digest);
    body += "&hash=";
    // Two lowercase digits per byte, with a leading zero where needed, turn the 16 bytes into 32
    // characters.
    for (uint8_t byte : digest)
        body += FormatString("%02x", byte);
    body += "&appId=";
    body += UrlEncodeFormValue(GetApplicationIdentity().GetCompanyProductName());
    const BuildSettings* build = GetBuildSettings();
    // With no build settings the debug field is 0 and the build field below stays empty; both
    // names are still sent.
    body += FormatString("&debug=%i", build != nullptr && build->isDebugBuild ? 1 : 0);
    body += "&sorvi=";
    body += kAnalyticsEngineVersion;
    body += "&build=";
    if (build != nullptr)
        body += build->m_Version;
    // For an empty id the field name is skipped and the append below adds nothing, so the whole
    // field is missing. The localProjectId field differs: it is sent with an empty value when
    // there are no player settings.
    const String project = GetApplicationIdentity().GetCloudProjectId();
    if (!project.Empty())
        body += "&projectId=";
    body += project;
    const PlayerSettings* settings = GetPlayerSettings();
    // The temporary made by GUIDToString lives until the full expression ends, so its character
    // pointer is valid while FormatString reads it.
    body += FormatString("&localProjectId=%s", settings != nullptr ? GUIDToString(settings->productGUID).CStr() : "");
    if (SorviConnectSettings* connect = GetSorviConnectSettings())
        body += FormatString("&sorviId=%s", GetCloudUserId(*connect).CStr());
    // Calling the lambda on the spot lets the filled record be const.
    const DeviceInfo vr = []
    {
        DeviceInfo info;
        info.FillIdentity();
        return info;
    }();
    body += FormatString("&vrDeviceName=%s&vrDeviceModel=%s", vr.vr_device_name.CStr(), vr.vr_device_model.CStr());
    return body;
}

void SendHardwareStatsReport()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // Nothing is sent or stored in a run that is not interactive, or when the player settings are
    // absent or have analytics submission turned off. A later run can then still make the attempt.
    if (!IsInteractiveRun() || settings == nullptr || !settings->GetSubmitAnalytics())
        return;
    if (PreferenceStore::GetString(kStandaloneStatsKey, kStandaloneStatsDone) == "yes")
        return;
    // Stored first: the report is attempted once per user.
    PreferenceStore::SetString(kStandaloneStatsKey, kStandaloneStatsDone, String("yes"));
    const String& url = GetOnlineServicesEndpoints().hardwareStatsUrl;
    // The mark is already stored at this point, so a run with an empty URL uses up the attempt
    // too.
    if (url.Empty())
        return;
    const String body = BuildHardwareStatsBody();
    WWWHeaders headers;
    headers.emplace_back(String("Content-Type"), String("application/x-www-form-urlencoded"));
    // The report object takes over the request, which has to stay alive after this function
    // returns.
    GetHardwareStatsReport().SetRequest(
        WWWCurl::Create(url.CStr(), body.CStr(), static_cast<int>(body.Length()), headers));
}

HardwareStatsReport::HardwareStatsReport()
{
    // Constructing the object is what schedules the report: without an instance, nothing in this
    // code calls the sender.
    GetGlobalManagersLoadedCallbacks().Register(&SendHardwareStatsReport);
}

HardwareStatsReport::~HardwareStatsReport()
{
    // Unsubscribing comes first, so the sender cannot be called for an object that is going away;
    // setting null then releases a request that is still held.
    GetGlobalManagersLoadedCallbacks().Unregister(&SendHardwareStatsReport);
    SetRequest(nullptr);
}

void HardwareStatsReport::SetRequest(WWW* request)
{
    // The old request is released before the pointer is overwritten, as this member is the
    // report's only hold on it. Passing null just drops the current one.
    if (m_Request != nullptr)
        m_Request->ReleaseDeferred(true);
    m_Request = request;
}
