#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/TypeRegistry.h"

// The engine core as the object-model tests see it: the type system created,
// the built-in value types, EditorExtension, NamedObject and TextAsset and every
// class a test file adds through ObjectTestClassRegistration registered, runtime
// indices assigned, the class callbacks run and the message table built.
using ObjectTestRegistrationFunction = void (*)(TypeRegistry& registry);

// Adds a registration function from a test file's static initialiser.
struct ObjectTestClassRegistration
{
    explicit ObjectTestClassRegistration(ObjectTestRegistrationFunction function);
};

// The first two run-time instance ids the process handed out (taken before
// any test ran).
int32_t GetFirstRunTimeInstanceID(int which);

// Collects the messages of log entries while it lives.
class ObjectLogCapture
{
public:
    ObjectLogCapture() { GetGlobalCallbacks().logMessage.Register(nullptr, &Record, this); }
    ~ObjectLogCapture() { GetGlobalCallbacks().logMessage.Unregister(&Record, this); }
    ObjectLogCapture(const ObjectLogCapture&) = delete;
    ObjectLogCapture& operator=(const ObjectLogCapture&) = delete;

    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Messages;
    }
    size_t Count(const std::string& message)
    {
        size_t count = 0;
        for (const std::string& m : Messages())
            count += m == message ? 1 : 0;
        return count;
    }

private:
    static void Record(const void* self, const char* message, const char*, int, bool)
    {
        ObjectLogCapture* capture = const_cast<ObjectLogCapture*>(static_cast<const ObjectLogCapture*>(self));
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Messages.push_back(message ? message : "");
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
};
