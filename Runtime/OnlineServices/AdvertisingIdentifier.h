#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// The advertising-identifier manager: script callbacks waiting, under strong
// handles of the scripting backend, for the platform's answer. This desktop
// has no advertising identifier service, so an answer only arrives through
// SetAdvertisingIdentifierResult.
constexpr double kAdvertisingIdentifierMaxAge = 120.0;

// Calls one waiting callback with the answer (the scripting side's invoke).
using AdvertisingIdentifierInvoker = void (*)(int32_t handle, const String& identifier, bool trackingEnabled,
                                              const String& error);

// Adds the callback's handle (none for -1) to the waiting list. With a result
// younger than 120 seconds every waiting callback is invoked at once with it
// and the list emptied; the answer is then true unless a request is
// outstanding (state 1). Otherwise a stale result is dropped, a new request
// starts (state 1) and the answer is false.
bool RequestAdvertisingIdentifier(int32_t handle, double now, AdvertisingIdentifierInvoker invoke);
// The platform's answer, obtained at the given time; ends a request.
void SetAdvertisingIdentifierResult(const String& identifier, bool trackingEnabled, const String& error, double now);
int GetAdvertisingIdentifierState();
int GetWaitingAdvertisingIdentifierCallbackCount();
// Frees every waiting handle and forgets the result (tests, shut-down).
void ResetAdvertisingIdentifierRequests();
