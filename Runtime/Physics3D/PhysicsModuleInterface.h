#pragma once

#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"

// The 3D physics module's object of PhysicsInterface (declared with the
// module interfaces, reached through GetPhysicsInterface, null while the
// module is not initialised).

// The module's initialise and cleanup steps: install and remove its
// interface object (the physics script module puts its own in its place,
// which also builds the script's Collision).
void InstallPhysicsInterface();
void RemovePhysicsInterface();
