#pragma once

#include "Runtime/Foundation/Registry/AreaRegistry.h"

// The registry list of this program's areas (Runtime/AreaRegistry.cpp,
// generated from the areas' order in the top CMakeLists.txt). A program's
// entry point installs it (InstallAreaList) before registering the areas.
const AreaList& GetProgramAreaList();

// InstallAreaList(GetProgramAreaList()), then RegisterAllAreas.
void InstallProgramAreaListAndRegister();
