#pragma once

// The text rendering module's script bindings.
namespace TextRenderingModule
{
void RegisterBindings();
} // namespace TextRenderingModule

// The names of the text bindings, null-terminated.
const char* const* GetTextRenderingBindingNames();
