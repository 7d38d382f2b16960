#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/OnlineServices/Cloud/CloudEvent.h"

#include "Runtime/Mono/Json/JsonWriteTransfer.h"

// Writes a copy of value as the member name (the writer takes values it may change).
template <class T> void WriteMember(JsonWriteTransfer& transfer, const T& value, const char* name)
{
    T copy = value;
    transfer.Transfer(copy, name);
}

// The ISO 639-1 code of an engine language number; empty for 40 and above.
String GetLanguageCodeOfLanguage(int language);
// The code of the system user-interface language.
String GetLanguageCode();

// The common header of an analytics session.
struct AnalyticsHeader
{
    String appid;
    String userid;
    int64_t sessionid = 0;
    String platform;
    uint32_t platformid = 0;
    String sdk_ver;
    bool debug_device = false;
    String localprojectid;
    String build_guid;
    String deviceid;
};
String SerializeHeader(const AnalyticsHeader& header);

// An event with no members beyond "ts" (appStart, appStop).
class AnalyticsEvent : public CloudEvent
{
public:
    using CloudEvent::CloudEvent;
};

// "appInstall" and "appUpdate": each version only when set.
class AppVersionEvent : public CloudEvent
{
public:
    explicit AppVersionEvent(const char* name) : CloudEvent(name, 1) {}
    void Transfer(JsonWriteTransfer& transfer) override;
    String sorvi_ver;
    String app_ver;
};

class AppRunningEvent : public CloudEvent
{
public:
    AppRunningEvent() : CloudEvent("appRunning", 0) {}
    void Transfer(JsonWriteTransfer& transfer) override;
    uint32_t duration = 0;
    uint32_t focus_duration = 0;
    uint32_t play_duration = 0;
    uint32_t user_duration = 0;
    int32_t local_time_offset = 0;
};
// (UTC fields read as local time - now) in milliseconds; negative east of UTC.
int32_t GetLocalTimeOffsetMs();

// The device-information record; members 1 and 2 identify the device for
// the change check, the rest describe it.
struct DeviceInfo
{
    String os_ver, app_ver, engine_ver;
    bool rooted_jailbroken = false, debug_build = false;
    String vr_device_name, vr_device_model;
    std::vector<String> vr_devices, build_tags;
    uint32_t device_info_hash = 0;
    String make, model, cpu;
    uint32_t cpu_count = 0, cpu_freq = 0, ram = 0, vram = 0;
    String screen;
    uint32_t dpi = 0, platformid = 0;
    String lang;
    uint32_t sensors = 0, flags = 0;
    String deviceid, app_name, app_install_mode, app_install_store, app_build_ver;
    String gfx_name, gfx_vendor, gfx_ver, gfx_driver;
    uint32_t gfx_shader = 0, gfx_api = 0, gfx_tex = 0, gfx_rt = 0, gfx_flags = 0;

    // Members 1 and 2 and the hash of them.
    void FillIdentity();
    // Everything else.
    void FillDescription();
    uint32_t ComputeHash() const;
};

class DeviceInfoEvent : public CloudEvent
{
public:
    DeviceInfoEvent() : CloudEvent("deviceInfo", 2) {}
    void Transfer(JsonWriteTransfer& transfer) override;
    DeviceInfo info;
    // The advertising form carries only these two.
    bool advertisingForm = false;
    String adsid;
    bool ads_tracking = false;
};

class UserInfoEvent : public CloudEvent
{
public:
    UserInfoEvent() : CloudEvent("userInfo", 2) {}
    void Transfer(JsonWriteTransfer& transfer) override;
    String custom_userid;
    String sex;
    uint32_t birth_year = 0;
};

class TransactionEvent : public CloudEvent
{
public:
    TransactionEvent() : CloudEvent("transaction", 1) {}
    void Transfer(JsonWriteTransfer& transfer) override;
    String productid;
    double amount = 0;
    String currency;
    int64_t transactionid = 0;
    bool iap_service = false;
    String receiptData;
    String signature;
};

// The parameters of a custom event, in the order of adding.
class CustomEventData
{
public:
    enum Kind
    {
        kInt,
        kUInt,
        kInt64,
        kDouble,
        kBool,
        kString
    };
    struct Value
    {
        Kind kind = kInt;
        int64_t integer = 0;
        uint64_t unsignedInteger = 0;
        double number = 0;
        String text;
    };

    explicit CustomEventData(const String& name) : m_Name(name) {}
    const String& GetName() const { return m_Name; }
    // False, changing nothing, when the name is present already.
    bool AddString(const String& name, const String& value);
    bool AddBool(const String& name, bool value);
    bool AddInt32(const String& name, int32_t value);
    bool AddUInt32(const String& name, uint32_t value);
    bool AddInt64(const String& name, int64_t value);
    bool AddUInt64(const String& name, uint64_t value) { return AddInt64(name, static_cast<int64_t>(value)); }
    bool AddDouble(const String& name, double value);
    size_t GetCount() const { return m_Order.size(); }
    size_t GetSize() const { return m_Size; }
    void WriteParameters(JsonWriteTransfer& transfer) const;

private:
    bool Add(const String& name, Value value, size_t size);

    String m_Name;
    std::map<String, Value> m_Values;
    std::vector<String> m_Order;
    size_t m_Size = 0;
};

class CustomEvent : public CloudEvent
{
public:
    explicit CustomEvent(const CustomEventData& data) : CloudEvent("custom", 0), m_Data(data) {}
    void Transfer(JsonWriteTransfer& transfer) override;

private:
    const CustomEventData& m_Data;
};
