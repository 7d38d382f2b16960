#pragma once

#include <cstdint>

class Object;

// Logs a message unless the same {message, mode, context} was logged before
// through this call since the set was created or last cleared. Without a set
// (before CreateLogMessageOnceSet or after DestroyLogMessageOnceSet) every
// call logs. Safe on any thread.
void LogMessageOnce(const char* message, uint32_t mode, const Object* context);

// Forgets every remembered message so each may be logged once more.
void ClearLogMessageOnceSet();
void CreateLogMessageOnceSet();
void DestroyLogMessageOnceSet();
