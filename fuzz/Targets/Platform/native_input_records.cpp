// Records a script sends to the experimental input queue: the input is split
// into a buffer length (its first two bytes) and the buffer; each accepted
// record must be handed over whole at the next flush, and each refused one
// must raise an exception in the script.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
size_t s_Delivered = 0;
int s_Raised = 0;

// A runtime whose managed input system counts what it is handed.
class CountingLookup : public ScriptingLookup
{
public:
    ScriptingClassPtr FindClass(const char*, const char*, const char*) override
    {
        return reinterpret_cast<ScriptingClassPtr>(intptr_t(0x10));
    }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr, const char* name) override
    {
        return std::strcmp(name, "NotifyEvents") == 0 ? reinterpret_cast<ScriptingMethodPtr>(intptr_t(0x20)) : nullptr;
    }
    void AddInternalCall(const char*, const void*) override {}
    void InvokeStatic(ScriptingMethodPtr, void** arguments, int) override
    {
        int32_t count = 0;
        std::memcpy(&count, arguments[0], sizeof(count));
        const uint8_t* bytes = *static_cast<uint8_t* const*>(arguments[1]);
        if ((count == 0) != (bytes == nullptr))
            __builtin_trap();
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t size = 0;
            std::memcpy(&size, bytes + 4, 4);
            if (size < 8 || size > kNativeInputMaxScriptEventSize)
                __builtin_trap();
            s_Delivered += size_t(size);
            bytes += size;
        }
    }
    void InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount) override
    {
        InvokeStaticWithFieldsAsArguments(*this, method, fields, fieldCount);
    }
    ScriptingStringPtr CreateString(const char*) override { return nullptr; }
    void RaiseArgumentException(const char*) override { ++s_Raised; }
};
CountingLookup s_Lookup;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    SetScriptingLookup(&s_Lookup);
    const size_t length = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    // The buffer on the heap, so that a read past its end is caught.
    std::vector<uint8_t> buffer(data + 2, data + 2 + length);
    s_Delivered = 0;
    s_Raised = 0;
    const size_t before = NativeInputGetQueuedEventBytes();
    const bool accepted = NativeInputSendInput(buffer.empty() ? nullptr : buffer.data(), int32_t(buffer.size()));
    const size_t queued = NativeInputGetQueuedEventBytes() - before;
    if (accepted == (s_Raised != 0))
        __builtin_trap();
    NativeInputFlushEvents();
    if (s_Delivered != before + queued)
        __builtin_trap();
    return 0;
}
