#pragma once

// What the scripting layer installs when the area registers (see
// MonoRegistration.cpp); each is defined beside the code it installs.

// Core: the classes of the core registration sequence, the binding tables,
// the module and global callbacks.
void ProvideMonoClassRegistrations();
void ProvideCoreAPIBindings();
void ProvideEngineValueBindings();
void RegisterFieldCommandExtensionCleanup();
void RegisterPreloadThreadAttach();

// Services: cloned script components take their source's script; the scene
// manager's notifications to the managed SceneManager; the run-on-load
// manager's class and method look-ups and calls; the call-stack printer's
// names of managed frames; script-facing component creation; loading's
// awake order and script names.
void InstallCloneScriptCopier();
// The runtime's class lookups to the scripting manager.
void InstallScriptingManagerLookup();
// The plug-in files the runtime's fallback library handler loads.
void InstallNativePluginLookup();
void InstallSceneManagerNotifications();
void InstallRunOnLoadCalls();
void InstallManagedFrameLookup();
void InstallComponentScripting();
void InstallLoadingScripts();
// The frame's mouse events to scripts (a player loop phase).
void InstallMouseEventsPhase();
