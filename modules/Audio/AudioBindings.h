#pragma once

// Registers the script calls of the audio settings, listener, clip, source
// and mixer classes.
void RegisterAudioBindings();
// The registered names, null-terminated.
const char* const* GetAudioBindingNames();
