#include "Runtime/Foundation/Registry/AreaRegistry.h"

#include "Runtime/Foundation/Registry/Seam.h"

namespace
{
bool s_Registered = false;
} // namespace

const char* GetRegistrationLevelName(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        return "core";
    case RegistrationLevel::kServices:
        return "services";
    case RegistrationLevel::kScene:
        return "scene";
    case RegistrationLevel::kCount:
        break;
    }
    return "unknown";
}

void RegisterAllAreas()
{
    if (s_Registered)
        return;
    s_Registered = true;
    for (int level = 0; level < static_cast<int>(RegistrationLevel::kCount); ++level)
        RegisterAreasAtLevel(static_cast<RegistrationLevel>(level));
}

bool AreAllAreasRegistered()
{
    return s_Registered;
}

int RegisterAllAreasAndCheckSeams()
{
    RegisterAllAreas();
    return CheckRequiredSeams();
}
