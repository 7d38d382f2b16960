/*
 * Holds the online-service settings as one global manager and moves them through the engine's
 * serialization. The five service records are plain members, and an array of pointers to them lets
 * the constructor and Reset treat them alike. RegisterClass ties the class to the manager slot
 * from which GetSorviConnectSettings fetches it.
 */
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"

// The array points into this very object. It is declared after the records, so they are already
// constructed when their addresses are taken and their owner is set.
SorviConnectSettings::SorviConnectSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SubSettings{&m_CrashReportingSettings, &m_SorviPurchasingSettings,
                                                    &m_SorviAnalyticsSettings, &m_SorviAdsSettings,
                                                    &m_PerformanceReportingSettings}
{
    for (ConnectSubSettings* record : m_SubSettings)
        record->SetOwner(this);
}

void SorviConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_TestMode = false;
    for (ConnectSubSettings* record : m_SubSettings)
        record->Reset();
}

template <class TransferFunction> void SorviConnectSettings::Transfer(TransferFunction& transfer)
{
    // The base part comes first, and the order and names below are the stored layout: changing
    // either makes existing data read differently. Align follows the two one-byte switches so that
    // the strings start on an aligned position.
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_SorviPurchasingSettings, "SorviPurchasingSettings");
    transfer.Transfer(m_SorviAnalyticsSettings, "SorviAnalyticsSettings");
    transfer.Transfer(m_SorviAdsSettings, "SorviAdsSettings");
    transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SorviConnectSettings)

void SorviConnectSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{310, "SorviConnectSettings"};
    info.facts.globalManagerSlot = kConnectSettingsSlot;
    RegisterObjectClass<SorviConnectSettings>(registry, info);
}

SorviConnectSettings* GetSorviConnectSettings()
{
    return ObjectCast<SorviConnectSettings>(GlobalManagerSlots::GetManager(kConnectSettingsSlot));
}
