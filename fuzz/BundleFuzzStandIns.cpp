// What the bundle loads reach beyond them, for the fuzz programs: they run
// without the player's settings, so no cache is scoped to a player.

#include "Runtime/Shell/Settings/PlayerSettings.h"

PlayerSettings* GetPlayerSettings()
{
    return nullptr;
}
