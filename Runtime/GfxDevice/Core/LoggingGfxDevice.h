#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDevice.h"

// A device that records every operation called on it, with its arguments, as
// one line "Name(arg, arg, ...)", then forwards the call to a target device.
// Without a target it behaves as the base class: base implementations run,
// and every other operation does nothing and answers a value-initialised
// result. Generated from the operation list, so it covers every slot.
//
// Arguments print as: integers and floats in decimal ("%g"), bools as
// true/false, texts quoted, ids as "tex:N" / "buf:N", pointers to constant
// matrices, rectangles, colours and vectors as their contents in braces, and
// every other pointer or handle as "@N", numbered by first appearance in the
// log ("null" for a null pointer), so logs compare across runs.
class LoggingGfxDevice : public GfxDevice
{
public:
    explicit LoggingGfxDevice(GfxDevice* target = nullptr, MemoryLabel label = kMemGfxDevice);
    ~LoggingGfxDevice() override;

    const std::vector<std::string>& GetLog() const { return m_Log; }
    // Slots of the logged calls, in call order.
    const std::vector<int>& GetLoggedSlots() const { return m_Slots; }
    int CountCalls(GfxDeviceOperation op) const;
    void ClearLog();
    GfxDevice* GetTarget() const { return m_Target; }

#define GFX_OP(slot, base, client, Ret, Name, ...) Ret Name(GFX_PARAMS(__VA_ARGS__)) override;
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"

private:
    template <typename... Args> void Record(int slot, const char* name, const Args&... args);
    template <typename T> void AppendArg(std::string& out, const T& value);
    void AppendPointer(std::string& out, const void* pointer);

    GfxDevice* m_Target;
    bool m_Recording = true;
    std::vector<std::string> m_Log;
    std::vector<int> m_Slots;
    std::map<const void*, int> m_PointerIds;
};
