#pragma once

// The UI module's script bindings.
namespace UIModule
{
void RegisterBindings();
void RegisterCanvasRendererBindings();
// The flexbox layout table, registered after the canvas tables.
void RegisterLayoutBindings();
} // namespace UIModule
