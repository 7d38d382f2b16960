#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class DeltaBitPacker;

// A script BitStream bound to the packer while a state callback runs; the
// release clears its native pointer.
ScriptingObjectPtr CreateScriptBitStream(DeltaBitPacker& packer);
void ReleaseScriptBitStream(ScriptingObjectPtr stream);

// The legacy networking's script bindings, handed to the binding frame.
void ProvideNetworkBindings();
