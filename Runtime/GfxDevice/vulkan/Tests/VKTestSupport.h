#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"

// Puts the whole entry-point table back when the scope ends.
class ScopedVulkanEntryPoints
{
public:
    ScopedVulkanEntryPoints() : m_Saved(VulkanEntryPointTable::Capture()) {}
    ~ScopedVulkanEntryPoints() { m_Saved.Restore(); }
    ScopedVulkanEntryPoints(const ScopedVulkanEntryPoints&) = delete;
    ScopedVulkanEntryPoints& operator=(const ScopedVulkanEntryPoints&) = delete;

private:
    VulkanEntryPointTable m_Saved;
};

// Puts the capability record, the frame fence ring and the format table's
// driver answers back when the scope ends.
class ScopedVulkanGlobals
{
public:
    ScopedVulkanGlobals() : m_Caps(GetGraphicsCaps()), m_Ring(GetFrameFenceRing()) {}
    ~ScopedVulkanGlobals()
    {
        GetGraphicsCaps() = m_Caps;
        GetFrameFenceRing() = m_Ring;
        ResetFormatProperties();
        ClearVulkanDeviceLost();
    }
    ScopedVulkanGlobals(const ScopedVulkanGlobals&) = delete;
    ScopedVulkanGlobals& operator=(const ScopedVulkanGlobals&) = delete;

private:
    GraphicsCaps m_Caps;
    FrameFenceRing m_Ring;
};

// The process's command line for a test: "player" and the options; emptied
// again at the end.
class VKTestCommandLine
{
public:
    explicit VKTestCommandLine(std::vector<std::string> options) : m_Words(std::move(options))
    {
        m_Words.insert(m_Words.begin(), "player");
        for (const std::string& word : m_Words)
            m_Pointers.push_back(word.c_str());
        SetupCommandLine(int(m_Pointers.size()), m_Pointers.data());
    }
    ~VKTestCommandLine() { SetupCommandLine(0, nullptr); }
    VKTestCommandLine(const VKTestCommandLine&) = delete;
    VKTestCommandLine& operator=(const VKTestCommandLine&) = delete;

private:
    std::vector<std::string> m_Words;
    std::vector<const char*> m_Pointers;
};

// Wraps every set entry point with one that counts its calls and forwards to
// the entry it replaced (a driver's or a fake), so tests see which Vulkan
// calls happen and in which order. Install it inside a ScopedVulkanEntryPoints.
namespace VKCallCounter
{
enum Entry : int
{
#define VK_ENTRY(name) k_##name,
#define VK_BOOTSTRAP_ENTRY(name) VK_ENTRY(name)
#define VK_CORE_ENTRY(name) VK_ENTRY(name)
#define VK_EXTENSION_ENTRY(name) VK_ENTRY(name)
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.def"
#undef VK_ENTRY
    kEntryCount
};

inline std::mutex g_Mutex;
inline int64_t g_Counts[kEntryCount] = {};
inline std::vector<int> g_Order;

template <int Id, typename F> struct Wrapper;
template <int Id, typename R, typename... A> struct Wrapper<Id, R (*)(A...)>
{
    static inline R (*real)(A...) = nullptr;
    static R Call(A... arguments)
    {
        {
            std::lock_guard<std::mutex> lock(g_Mutex);
            ++g_Counts[Id];
            g_Order.push_back(Id);
        }
        return real(arguments...);
    }
};

inline void Install()
{
    using namespace VulkanEntryPoints;
#define VK_ENTRY(name)                                                                                                 \
    if (name != nullptr && name != &Wrapper<k_##name, PFN_##name>::Call)                                               \
    {                                                                                                                  \
        Wrapper<k_##name, PFN_##name>::real = name;                                                                    \
        name = &Wrapper<k_##name, PFN_##name>::Call;                                                                   \
    }
#define VK_BOOTSTRAP_ENTRY(name) VK_ENTRY(name)
#define VK_CORE_ENTRY(name) VK_ENTRY(name)
#define VK_EXTENSION_ENTRY(name) VK_ENTRY(name)
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.def"
#undef VK_ENTRY
}

inline void Reset()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    for (int64_t& count : g_Counts)
        count = 0;
    g_Order.clear();
}

inline int64_t Count(Entry entry)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Counts[entry];
}

// The names of the calls made since the last reset, in order, leaving out
// the ones the filter rejects.
template <typename Filter> std::vector<std::string> Calls(Filter keep)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::vector<std::string> names;
    for (int id : g_Order)
        if (keep(GetVulkanEntryName(id)))
            names.push_back(GetVulkanEntryName(id));
    return names;
}

inline std::vector<std::string> CommandCalls()
{
    return Calls([](const char* name) { return strncmp(name, "vkCmd", 5) == 0; });
}
} // namespace VKCallCounter

// Collects what the console log (standard output) receives while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        fflush(stdout);
        m_File = tmpfile();
        m_Saved = dup(STDOUT_FILENO);
        dup2(fileno(m_File), STDOUT_FILENO);
    }
    ~ConsoleCapture() { Stop(); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written so far.
    std::string Text()
    {
        fflush(stdout);
        std::string text;
        if (m_File == nullptr)
            return m_Text;
        const long end = ftell(m_File);
        rewind(m_File);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            text.append(buffer, n);
        fseek(m_File, end, SEEK_SET);
        return text;
    }
    // The lines written, each with its line break (a last unfinished one without).
    std::vector<std::string> Messages()
    {
        std::vector<std::string> lines;
        const std::string text = Text();
        size_t start = 0;
        while (start < text.size())
        {
            const size_t end = text.find('\n', start);
            const size_t stop = end == std::string::npos ? text.size() : end + 1;
            lines.push_back(text.substr(start, stop - start));
            start = stop;
        }
        return lines;
    }
    // How often the text was written.
    size_t Count(const std::string& message)
    {
        const std::string text = Text();
        size_t count = 0;
        for (size_t at = text.find(message); at != std::string::npos; at = text.find(message, at + message.size()))
            ++count;
        return count;
    }
    void Stop()
    {
        if (m_Saved < 0)
            return;
        m_Text = Text();
        dup2(m_Saved, STDOUT_FILENO);
        close(m_Saved);
        m_Saved = -1;
        fclose(m_File);
        m_File = nullptr;
    }

private:
    FILE* m_File = nullptr;
    int m_Saved = -1;
    std::string m_Text;
};
