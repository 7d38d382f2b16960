// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Rendering/Mesh/MeshDynamicBatching.h"

void RegisterRenderingArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallMeshBatchingServices();
        break;
    default:
        break;
    }
}
