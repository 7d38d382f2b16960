#include "Runtime/Landscape/Wind/WindZone.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

void WindZone::Reset()
{
    m_Mode = kWindZoneDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(WindZone)

void WindZone::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<WindZone>(registry, {182, "WindZone"});
}
