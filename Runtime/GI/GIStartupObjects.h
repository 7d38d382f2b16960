#pragma once

// Whether the GI module's start-up row has run (the create-only row). The
// realtime GI manager itself is made by the module's start-up
// (EnlightenRuntimeManager.h).
bool IsGIModuleStarted();
