#pragma once

#include <functional>

// While the registry runs the areas' registration functions at a level (see
// AreaRegistry.h), every install they make records how to take it back, so
// that UnregisterAreasAtLevel undoes the level, the last install first. The
// seams, the player-loop rows, the core class slots, the module
// registrations, the binding tables and the global callback lists record
// their own writes; an install made at any other time is not recorded.

bool IsRecordingRegistration();
// Keeps the undo of an install made while the registry records; does nothing
// at any other time.
void RecordRegistrationUndo(std::function<void()> undo);
