#pragma once

// The immediate-mode GUI's script bindings.
namespace IMGUIModule
{
void RegisterBindings();
} // namespace IMGUIModule
