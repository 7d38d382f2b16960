#pragma once

// Whether this machine plays sound: an audio module is loaded and its audio
// system reports at least one output driver.
bool IsAudioSupported();
