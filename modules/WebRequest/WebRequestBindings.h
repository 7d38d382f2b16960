#pragma once

// The script bindings of SorviEngine.Networking: requests, the buffer and
// script download handlers, and the managed redirect resolution.
namespace WebRequestBindings
{
void RegisterBindings();
// Requests resolve redirects through the engine assembly's "RedirectTo".
void InstallManagedRedirects();
} // namespace WebRequestBindings
