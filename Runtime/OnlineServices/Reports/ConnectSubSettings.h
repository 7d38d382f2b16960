/*
 * Defines the option records that sit inside the connect settings, one for each online service,
 * with their defaults and serialisation. A common base gives them an owner link and a reset, while
 * each Transfer template walks the fields for whichever reader or writer is passed in. Other code
 * reads the public fields directly: the crash report manager takes its switch and event URL from
 * here, and the performance manager starts when either the analytics or the performance switch is
 * on.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// A forward declaration is enough, because this header just stores and passes pointers to the
// owner.
class SorviConnectSettings;

// The settings records the connect settings embed, one per online service;
// each knows its owner and resets itself.
class ConnectSubSettings
{
public:
    virtual ~ConnectSubSettings() = default;
    void SetOwner(SorviConnectSettings* owner) { m_Owner = owner; }
    SorviConnectSettings* GetOwner() const { return m_Owner; }
    virtual void Reset() = 0;

private:
    // A plain back pointer: the record does not delete its owner, and it is null until SetOwner is
    // called.
    SorviConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings : public ConnectSubSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    // The event URL stays.
    void Reset() override { m_Enabled = false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order in which the fields are visited, so reordering
        // them changes the layout for any transfer that goes by position.
        transfer.Transfer(m_EventUrl, "m_EventUrl");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }

    bool m_Enabled = false;
    String m_EventUrl;
};

class SorviPurchasingSettings : public ConnectSubSettings
{
public:
    static const char* GetTypeString() { return "SorviPurchasingSettings"; }
    void Reset() override { m_Enabled = m_TestMode = false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
    }

    bool m_Enabled = false;
    bool m_TestMode = false;
};

class SorviAnalyticsSettings : public ConnectSubSettings
{
public:
    static const char* GetTypeString() { return "SorviAnalyticsSettings"; }
    // The test URLs stay.
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        // Aligns after the three one-byte flags, before the strings follow.
        transfer.Align();
        transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
        transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
        transfer.Align();
    }

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    String m_TestEventUrl;
    String m_TestConfigUrl;
};

class SorviAdsSettings : public ConnectSubSettings
{
public:
    static const char* GetTypeString() { return "SorviAdsSettings"; }
    static constexpr int kIosPlatform = 8;
    static constexpr int kAndroidPlatform = 11;

    void Reset() override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
        // The mask is transferred after the flags, although it is declared between them.
        transfer.Transfer(m_EnabledPlatforms, "m_EnabledPlatforms");
        transfer.Transfer(m_IosGameId, "m_IosGameId");
        transfer.Transfer(m_AndroidGameId, "m_AndroidGameId");
    }

    // Platforms are bits of the mask, numbered modulo 32.
    bool IsPlatformEnabled(int platform) const { return (m_EnabledPlatforms & PlatformBit(platform)) != 0; }
    void SetPlatformEnabled(int platform, bool enabled);
    // The iOS or Android game id; other platforms log an error and give none.
    String GetGameId(int platform) const;
    void SetGameId(int platform, const String& gameId);

    bool m_Enabled = false;
    // All bits set means that every platform starts enabled.
    uint32_t m_EnabledPlatforms = 0xFFFFFFFFu;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    String m_IosGameId;
    String m_AndroidGameId;

private:
    // The unsigned cast keeps the shift between 0 and 31 even for negative numbers. Platform 8
    // gives 0x100 and 11 gives 0x800; 40 shares the bit of 8, and -1 maps to bit 31.
    static uint32_t PlatformBit(int platform) { return 1u << (static_cast<uint32_t>(platform) % 32u); }
};

class PerformanceReportingSettings : public ConnectSubSettings
{
public:
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    void Reset() override { m_Enabled = false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }

    bool m_Enabled = false;
};

// The ads record of the connect settings in global manager slot 22, or null
// when the project has none.
SorviAdsSettings* GetSorviAdsSettings();
