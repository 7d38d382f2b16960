#pragma once

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

class GameObject;
class MonoBehaviour;

// Delayed calls of a behaviour's methods by name (Invoke, InvokeRepeating),
// kept as delayed calls keyed by the behaviour and the invoke callback.
// A repeat rate that is neither 0 nor above 0.00001 raises SorviException
// into the calling script.
// The callback of a delayed invoke: calls the parameterless method of the
// name on the behaviour's managed instance, when both exist. Always 1.
int InvokeBehaviourMethodByName(MonoBehaviour* behaviour, const char* methodName);
void InvokeDelayed(MonoBehaviour* behaviour, ScriptingStringPtr methodName, float time, float repeatRate);
void CancelInvokeByName(MonoBehaviour* behaviour, ScriptingStringPtr methodName);
void CancelInvokeAll(MonoBehaviour* behaviour);
bool IsInvokingAll(MonoBehaviour* behaviour);
bool IsInvokingByName(MonoBehaviour* behaviour, ScriptingStringPtr methodName);

// Calls the named method on the script behaviours of the game object (its
// ancestors, its descendants) with an optional argument; true when some
// receiver was called. Inactive objects receive nothing.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
