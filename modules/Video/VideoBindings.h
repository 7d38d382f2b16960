#pragma once

// The script calls of SorviEngine.Video.VideoPlayer and VideoClip.
void RegisterVideoBindings();
const char* const* GetVideoPlayerBindingNames();
const char* const* GetVideoClipBindingNames();

// Sends a player's events to its managed wrapper (the seven static
// "Invoke...Callback_Internal" methods of SorviEngine.Video.VideoPlayer).
void InstallVideoPlayerScriptEvents();
void RemoveVideoPlayerScriptEvents();
