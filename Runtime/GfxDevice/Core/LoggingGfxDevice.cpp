#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"

#include <cstdio>
#include <type_traits>

namespace
{
template <typename T> using Bare = std::remove_cv_t<std::remove_pointer_t<std::remove_cv_t<T>>>;

void AppendFloats(std::string& out, const float* values, int count)
{
    char text[32];
    out += '{';
    for (int i = 0; i < count; ++i)
    {
        snprintf(text, sizeof(text), i == 0 ? "%g" : ", %g", static_cast<double>(values[i]));
        out += text;
    }
    out += '}';
}

void AppendInts(std::string& out, const int32_t* values, int count)
{
    char text[32];
    out += '{';
    for (int i = 0; i < count; ++i)
    {
        snprintf(text, sizeof(text), i == 0 ? "%d" : ", %d", values[i]);
        out += text;
    }
    out += '}';
}

template <typename P> void AppendBytes(std::string& out, const P& value)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
    char text[4];
    out += '<';
    for (size_t i = 0; i < sizeof(P); ++i)
    {
        snprintf(text, sizeof(text), "%02x", bytes[i]);
        out += text;
    }
    out += '>';
}
} // namespace

LoggingGfxDevice::LoggingGfxDevice(GfxDevice* target, MemoryLabel label) : GfxDevice(label), m_Target(target)
{
    if (target != nullptr)
        m_Renderer = target->GetRenderer();
}

LoggingGfxDevice::~LoggingGfxDevice() = default;

int LoggingGfxDevice::CountCalls(GfxDeviceOperation op) const
{
    int count = 0;
    for (int slot : m_Slots)
        count += slot == op ? 1 : 0;
    return count;
}

void LoggingGfxDevice::ClearLog()
{
    m_Log.clear();
    m_Slots.clear();
    m_PointerIds.clear();
}

void LoggingGfxDevice::AppendPointer(std::string& out, const void* pointer)
{
    if (pointer == nullptr)
    {
        out += "null";
        return;
    }
    auto found = m_PointerIds.find(pointer);
    if (found == m_PointerIds.end())
        found = m_PointerIds.emplace(pointer, static_cast<int>(m_PointerIds.size()) + 1).first;
    out += '@';
    out += std::to_string(found->second);
}

template <typename T> void LoggingGfxDevice::AppendArg(std::string& out, const T& value)
{
    char text[32];
    if constexpr (std::is_same_v<T, bool>)
        out += value ? "true" : "false";
    else if constexpr (std::is_integral_v<T>)
        out += std::to_string(value);
    else if constexpr (std::is_floating_point_v<T>)
    {
        snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        out += text;
    }
    else if constexpr (std::is_same_v<T, DeviceTextureId>)
        out += "tex:" + std::to_string(value.m_ID);
    else if constexpr (std::is_same_v<T, DeviceBufferId>)
        out += "buf:" + std::to_string(value.m_ID);
    else if constexpr (std::is_same_v<T, RenderSurfaceHandle>)
        AppendPointer(out, value.object);
    else if constexpr (std::is_same_v<T, ComputeProgramHandle> || std::is_same_v<T, ComputeBufferHandle>)
        AppendPointer(out, value.object);
    else if constexpr (std::is_function_v<std::remove_pointer_t<T>>)
        AppendPointer(out, reinterpret_cast<const void*>(value));
    else if constexpr (std::is_pointer_v<T>)
    {
        using Pointee = std::remove_pointer_t<T>;
        constexpr bool readOnly = std::is_const_v<Pointee>;
        if (value == nullptr)
            out += "null";
        else if constexpr (readOnly && std::is_same_v<Bare<T>, char>)
            out += std::string("\"") + value + "\"";
        else if constexpr (readOnly && std::is_same_v<Bare<T>, Matrix4x4f>)
            AppendFloats(out, value->m_Data, 16);
        else if constexpr (readOnly && std::is_same_v<Bare<T>, Vector4f>)
            AppendFloats(out, &value->x, 4);
        else if constexpr (readOnly && std::is_same_v<Bare<T>, ColorRGBA>)
            AppendFloats(out, &value->r, 4);
        else if constexpr (readOnly && std::is_same_v<Bare<T>, RectInt>)
            AppendInts(out, &value->x, 4);
        else
            AppendPointer(out, static_cast<const void*>(value));
    }
    else if constexpr (std::is_same_v<T, BlendStateDesc> || std::is_same_v<T, DepthStateDesc> ||
                       std::is_same_v<T, StencilStateDesc> || std::is_same_v<T, RasterStateDesc> ||
                       std::is_same_v<T, GfxBufferDesc> || std::is_same_v<T, SparseTextureInfo>)
        AppendBytes(out, value);
    else
        AppendPointer(out, static_cast<const void*>(&value));
}

template <typename... Args> void LoggingGfxDevice::Record(int slot, const char* name, const Args&... args)
{
    if (!m_Recording)
        return;
    std::string line(name);
    line += '(';
    [[maybe_unused]] bool first = true;
    ((line += first ? "" : ", ", first = false, AppendArg(line, args)), ...);
    line += ')';
    m_Log.push_back(std::move(line));
    m_Slots.push_back(slot);
}

// Without a target: the base implementation, or nothing.
#define GFX_LOG_FALLBACK_IMPL(Name, Ret, ...) return GfxDevice::Name(__VA_ARGS__);
#define GFX_LOG_FALLBACK_NOOP(Name, Ret, ...) return GfxNoopResult<Ret>();
#define GFX_LOG_FALLBACK_PURE(Name, Ret, ...) return GfxNoopResult<Ret>();

#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    Ret LoggingGfxDevice::Name(GFX_PARAMS(__VA_ARGS__))                                                                \
    {                                                                                                                  \
        Record(slot, #Name __VA_OPT__(, ) GFX_ARGS(__VA_ARGS__));                                                      \
        if (m_Target != nullptr)                                                                                       \
            return m_Target->Name(GFX_ARGS(__VA_ARGS__));                                                              \
        GFX_LOG_FALLBACK_##base(Name, Ret __VA_OPT__(, ) GFX_ARGS(__VA_ARGS__))                                        \
    }
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
