#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Strings/String.h"

// The advertising-identifier requests of scripts: managed delegates waiting,
// under strong handles, for the platform's answer. This desktop has no
// advertising identifier service, so an answer only arrives through
// SetAdvertisingIdentifierResult.
constexpr double kAdvertisingIdentifierMaxAge = 120.0;

// Adds the delegate to the waiting list. With a result younger than 120
// seconds every waiting delegate is invoked at once with it and the list
// emptied; the answer is then true unless a request is outstanding (state
// 1). Otherwise a stale result is dropped, a new request starts (state 1)
// and the answer is false.
bool RequestAdvertisingIdentifier(ScriptingObjectPtr callback, double now);
// The platform's answer, obtained at the given time; ends a request.
void SetAdvertisingIdentifierResult(const String& identifier, bool trackingEnabled, const String& error, double now);
int GetAdvertisingIdentifierState();
int GetWaitingAdvertisingIdentifierCallbackCount();
// Frees every waiting delegate and forgets the result (tests, shut-down).
void ResetAdvertisingIdentifierRequests();
