#pragma once

// Script calls that make objects (AddComponent, Instantiate) run the new
// objects' Awake on the spot, and an Awake may make more: a component whose
// Awake adds its own kind to a new object would nest until the stack ends.
// Each such call holds a ScriptCreationScope; nested more than
// kMaxNestedScriptCreations deep (or with less than a megabyte of stack
// left), the scope raises InvalidOperationException in the calling script
// instead, the call makes nothing and returns null, and the Awake that asked
// ends with that exception as a script error.
constexpr int kMaxNestedScriptCreations = 500;

class ScriptCreationScope
{
public:
    // callName names the call in the exception's message.
    explicit ScriptCreationScope(const char* callName);
    ~ScriptCreationScope();
    ScriptCreationScope(const ScriptCreationScope&) = delete;
    ScriptCreationScope& operator=(const ScriptCreationScope&) = delete;

    // False when the call is nested too deep (the exception is raised).
    bool Allowed() const { return m_Allowed; }

private:
    bool m_Allowed;
};
