#pragma once

// After the graphics device exists: the global maximum LOD, ShaderGlobalState,
// the error shader and the default material, then the requirements check,
// whose message is shown; false when the player cannot go on.
bool InitializeShaderGraphics();
// Before the device goes: materials free their runtime values, the repair
// lists, the shared error form and ShaderGlobalState are released.
void ShutdownShaderGraphics();
