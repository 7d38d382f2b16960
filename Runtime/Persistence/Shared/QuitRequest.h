#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

// Whether the player was asked to quit (a quit signal) while long work runs
// on the main thread before its message pump can take the request: the first
// scene's synchronous load and what runs inside it (terrain maps, realtime GI
// set-up). Such work asks between its steps and stops early, leaving what it
// built consistent (a stopped map stays marked for rebuilding); the pump then
// quits the normal way. The shell installs it; the null answer is "no quit
// asked". Any thread may ask.
class QuitRequestInterface
{
public:
    virtual bool IsQuitRequested() = 0;

protected:
    ~QuitRequestInterface() = default;
};

class NullQuitRequestInterface final : public QuitRequestInterface
{
public:
    bool IsQuitRequested() override { return false; }
};

Seam<QuitRequestInterface>& QuitRequestSeam();
