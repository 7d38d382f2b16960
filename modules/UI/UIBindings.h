#pragma once

// The UI module's script bindings.
namespace UIModule
{
void RegisterBindings();
} // namespace UIModule
