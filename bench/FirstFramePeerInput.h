#pragma once

#include <filesystem>

// Writes the input of FirstFramePeer (its head comment gives the layout):
// the sample's first frame as the player draws it, every value worked out
// with the engine's own code from what Sample.game composes. False when a
// mesh, program or the terrain could not be made.
bool WriteFirstFramePeerInput(const std::filesystem::path& path);
