#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/ModuleRegistration.h"

// A runtime that knows the classes and methods a test gives it. Class and
// method handles are fake addresses; nothing dereferences them.
class FakeLookup : public ScriptingLookup
{
public:
    std::map<std::string, int> classes; // "[assembly]namespace.class"
    std::map<std::string, int> methods; // class key + "::" + method
    std::vector<std::pair<std::string, const void*>> internalCalls;
    int classLookups = 0;

    static std::string Key(const char* assembly, const char* ns, const char* name)
    {
        return std::string("[") + assembly + "]" + ns + "." + name;
    }
    ScriptingClassPtr FindClass(const char* assembly, const char* ns, const char* name) override
    {
        ++classLookups;
        auto found = classes.find(Key(assembly, ns, name));
        if (found == classes.end())
            return nullptr;
        m_LastKey[reinterpret_cast<ScriptingClassPtr>(static_cast<intptr_t>(found->second))] = found->first;
        return reinterpret_cast<ScriptingClassPtr>(static_cast<intptr_t>(found->second));
    }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name) override
    {
        auto found = methods.find(m_LastKey[klass] + "::" + name);
        return found == methods.end() ? nullptr
                                      : reinterpret_cast<ScriptingMethodPtr>(static_cast<intptr_t>(found->second));
    }
    void AddInternalCall(const char* name, const void* function) override
    {
        internalCalls.emplace_back(name, function);
    }
    // Each call: the method and its arguments' addresses.
    struct Call
    {
        ScriptingMethodPtr method;
        std::vector<void*> arguments; // valid only during the call
        int32_t firstInt;             // the first argument, read during the call
    };
    std::vector<Call> calls;
    std::vector<std::string> strings; // index + 1 is the fake managed string
    void InvokeStatic(ScriptingMethodPtr method, void** arguments, int count) override
    {
        int32_t firstInt = 0;
        if (count > 0)
            memcpy(&firstInt, arguments[0], sizeof(firstInt));
        calls.push_back(Call{method, std::vector<void*>(arguments, arguments + count), firstInt});
        if (onInvoke)
            onInvoke(calls.back());
    }
    ScriptingStringPtr CreateString(const char* text) override
    {
        strings.emplace_back(text);
        return reinterpret_cast<ScriptingStringPtr>(static_cast<intptr_t>(strings.size()));
    }
    std::string StringOf(void* managed) const { return strings.at(reinterpret_cast<intptr_t>(managed) - 1); }
    void (*onInvoke)(const Call&) = nullptr;
    std::vector<std::string> argumentExceptions;
    void RaiseArgumentException(const char* message) override { argumentExceptions.emplace_back(message); }

private:
    std::map<ScriptingClassPtr, std::string> m_LastKey;

public:
    // The rest answers as while nothing is installed.
    void InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount) override
    {
        InvokeStaticWithFieldsAsArguments(*this, method, fields, fieldCount);
    }
};
