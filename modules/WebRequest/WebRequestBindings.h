#pragma once

// The script bindings of SorviEngine.Networking: requests, the buffer and
// script download handlers, and the managed redirect resolution.
namespace WebRequestBindings
{
void RegisterBindings();
// Requests resolve redirects through the engine assembly's "RedirectTo".
void InstallManagedRedirects();
// The engine's shut-down, while the scripting runtime still runs: releases
// the requests and handlers scripts still own, as their finalisers would
// have (which no longer run), and detaches them from their managed objects.
void ReleaseScriptOwnedObjects();
} // namespace WebRequestBindings
