#pragma once

#include "Runtime/Foundation/Registry/AreaRegistry.h"

// The seams and the player-loop phase this area fills, by level.
void InstallProceduralMaterialsServices(RegistrationLevel level);
