#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

#include "Runtime/Foundation/Math/AnimationCurve.h"

// Registers the script calls of the audio settings, listener, clip, source
// and mixer classes.
void RegisterAudioBindings();
// The registered names, null-terminated.
const char* const* GetAudioBindingNames();
// The same for the reverb zone, the built-in filters and the microphone.
void RegisterAudioEffectBindings();
const char* const* GetAudioEffectBindingNames();
// The same for the movie texture, and (registered after it) the webcam texture.
void RegisterVideoTextureBindings();
const char* const* GetVideoTextureBindingNames();
const char* const* GetWebCamTextureBindingNames();
// A new managed AnimationCurve owning a copy of the curve (null without the
// class).
ScriptingObjectPtr NewManagedCurveCopy(const AnimationCurve& curve);
// The curve behind a managed AnimationCurve, or null.
const AnimationCurve* ManagedCurveOf(ScriptingObjectPtr curve);
