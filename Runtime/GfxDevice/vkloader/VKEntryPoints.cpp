/*
 * Loads the Vulkan library and fills a table of global function pointers in two stages.
 * LoadVulkanLibrary resolves the bootstrap entries from the library itself; LoadVulkanEntryPoints
 * then asks vkGetInstanceProcAddr for the rest, so it needs a successful load and an instance
 * first. The pointers, their slots and their names are expanded from the same list, which has to
 * begin with the bootstrap entries because both stages split it by index. Unloading sets every
 * pointer back to null.
 */
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

#include <cstdlib>
#include <dlfcn.h>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace VulkanEntryPoints
{
#define VK_ENTRY(name) PFN_##name name = nullptr;
#define VK_BOOTSTRAP_ENTRY(name) VK_ENTRY(name)
#define VK_CORE_ENTRY(name) VK_ENTRY(name)
#define VK_EXTENSION_ENTRY(name) VK_ENTRY(name)
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.def"
#undef VK_ENTRY
} // namespace VulkanEntryPoints

using namespace VulkanEntryPoints;

namespace
{
void* s_VulkanLibrary = nullptr;
// Never reset, so loading again after an unload does not register a second handler.
bool s_ExitHandlerRegistered = false;

// constinit makes both objects ready before any dynamic initializer runs, so static setup
// elsewhere can already use the seam.
constinit SystemVulkanLibraryInterface s_SystemLibrary;
constinit Seam<VulkanLibraryInterface> s_LibrarySeam("GfxDevice", "VulkanLibraryInterface", SeamNeed::kOptional,
                                                     s_SystemLibrary);

// Every pointer of the table by its place, in the order of the list.
PFN_vkVoidFunction* const kEntrySlots[kVulkanEntryCount] = {
#define VK_ENTRY(name) reinterpret_cast<PFN_vkVoidFunction*>(&name),
#define VK_BOOTSTRAP_ENTRY(name) VK_ENTRY(name)
#define VK_CORE_ENTRY(name) VK_ENTRY(name)
#define VK_EXTENSION_ENTRY(name) VK_ENTRY(name)
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.def"
#undef VK_ENTRY
};

// Expanded in the same order as kEntrySlots: one index gives both the name to look up and the
// pointer to fill.
const char* const kEntryNames[kVulkanEntryCount] = {
#define VK_ENTRY(name) #name,
#define VK_BOOTSTRAP_ENTRY(name) VK_ENTRY(name)
#define VK_CORE_ENTRY(name) VK_ENTRY(name)
#define VK_EXTENSION_ENTRY(name) VK_ENTRY(name)
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.def"
#undef VK_ENTRY
};

void ClearEntryPoints()
{
    for (PFN_vkVoidFunction* slot : kEntrySlots)
        *slot = nullptr;
}

void UnloadAtExit()
{
    UnloadVulkanLibrary();
}
} // namespace

void* SystemVulkanLibraryInterface::Open(const char* name)
{
    // RTLD_NOW makes unresolved symbols fail here instead of at a first call; RTLD_LOCAL keeps the
    // library's symbols out of the lookups of libraries loaded later.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* SystemVulkanLibraryInterface::Resolve(void* library, const char* symbol)
{
    return dlsym(library, symbol);
}

int SystemVulkanLibraryInterface::Close(void* library)
{
#if defined(SORVI_ASAN)
    // The leak checker names the blocks the driver keeps until exit by the
    // library that made them, which it can only while the library is mapped.
    (void)library;
    // Reports success although the library stays mapped; the caller forgets the handle either way.
    return 1;
#else
    // dlclose returns 0 on success, which becomes 1 here.
    return dlclose(library) == 0 ? 1 : 0;
#endif
}

Seam<VulkanLibraryInterface>& VulkanLibrarySeam()
{
    return s_LibrarySeam;
}

void* GetVulkanLibrary()
{
    return s_VulkanLibrary;
}

bool LoadVulkanLibrary()
{
    // A repeated call leaves the table alone, including the entries already fetched for an
    // instance.
    if (s_VulkanLibrary != nullptr)
        return true;
    ClearEntryPoints();
    VulkanLibraryInterface& library = VulkanLibrarySeam().Get();
    s_VulkanLibrary = library.Open(kVulkanLibraryName);
    if (s_VulkanLibrary == nullptr)
        return false;
    int resolved = 0;
    for (; resolved < kVulkanBootstrapEntryCount; ++resolved)
    {
        void* symbol = library.Resolve(s_VulkanLibrary, kEntryNames[resolved]);
        if (symbol == nullptr)
            break;
        *kEntrySlots[resolved] = reinterpret_cast<PFN_vkVoidFunction>(symbol);
    }
    // The loop stops at the first missing symbol, so the count is reached only when every
    // bootstrap entry was found.
    if (resolved == kVulkanBootstrapEntryCount)
    {
        if (!s_ExitHandlerRegistered)
        {
            s_ExitHandlerRegistered = true;
            // The handler may run after an explicit unload; UnloadVulkanLibrary then finds no
            // handle and returns 0.
            atexit(UnloadAtExit);
        }
        return true;
    }
    PrintfConsole("Failed to load bootstrap Vulkan functions.");
    // If the third symbol is missing, the two pointers already set are cleared again and the
    // library is closed, so a later call starts from nothing.
    UnloadVulkanLibrary();
    return false;
}

void LoadVulkanEntryPoints(VkInstance instance)
{
    // An entry the instance does not offer can come back null, so test optional ones before
    // calling them.
    for (int i = kVulkanBootstrapEntryCount; i < kVulkanEntryCount; ++i)
        *kEntrySlots[i] = vkGetInstanceProcAddr(instance, kEntryNames[i]);
}

int UnloadVulkanLibrary()
{
    // Cleared before the library is closed, so no pointer is left aiming at unmapped code. Vulkan
    // objects have to be destroyed before this, while their functions can still be called.
    ClearEntryPoints();
    if (s_VulkanLibrary == nullptr)
        return 0;
    const int released = VulkanLibrarySeam().Get().Close(s_VulkanLibrary);
    // Forgotten even when Close reports failure, so the next load opens the library afresh.
    s_VulkanLibrary = nullptr;
    return released;
}

VulkanEntryPointTable VulkanEntryPointTable::Capture()
{
    VulkanEntryPointTable table;
    for (int i = 0; i < kVulkanEntryCount; ++i)
        table.entries[i] = *kEntrySlots[i];
    return table;
}

void VulkanEntryPointTable::Restore() const
{
    // The table holds addresses only and does not keep the library open: restore it only while the
    // library it was captured from is still loaded.
    for (int i = 0; i < kVulkanEntryCount; ++i)
        *kEntrySlots[i] = entries[i];
}

int VulkanEntryPointTable::CountSet() const
{
    int count = 0;
    for (PFN_vkVoidFunction entry : entries)
        count += entry != nullptr ? 1 : 0;
    return count;
}

const char* GetVulkanEntryName(int index)
{
    // An index out of range, negative ones included, gives an empty string and never null, so the
    // result can be printed directly.
    return index >= 0 && index < kVulkanEntryCount ? kEntryNames[index] : "";
}

const char* VkResultToString(VkResult result)
{
    // Switching on the plain number needs no enumerators from the Vulkan header. A code not
    // listed, such as -12, gives "Unknown error".
    switch (static_cast<int>(result))
    {
    case 0:
        return "VK_SUCCESS";
    case 1:
        return "VK_NOT_READY";
    case 2:
        return "VK_TIMEOUT";
    case 3:
        return "VK_EVENT_SET";
    case 4:
        return "VK_EVENT_RESET";
    case 5:
        return "VK_INCOMPLETE";
    case -1:
        return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case -2:
        return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case -3:
        return "VK_ERROR_INITIALIZATION_FAILED";
    case -4:
        return "VK_ERROR_DEVICE_LOST";
    case -5:
        return "VK_ERROR_MEMORY_MAP_FAILED";
    case -6:
        return "VK_ERROR_LAYER_NOT_PRESENT";
    case -7:
        return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case -8:
        return "VK_ERROR_FEATURE_NOT_PRESENT";
    case -9:
        return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case -10:
        return "VK_ERROR_TOO_MANY_OBJECTS";
    case -11:
        return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case -1000000000:
        return "VK_ERROR_SURFACE_LOST_KHR";
    case -1000000001:
        return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
    case 1000001003:
        return "VK_SUBOPTIMAL_KHR";
    case -1000001004:
        return "VK_ERROR_OUT_OF_DATE_KHR";
    case -1000003001:
        return "VK_ERROR_INCOMPATIBLE_DISPLAY_KHR";
    case -1000011001:
        return "VK_ERROR_VALIDATION_FAILED_EXT";
    case -1000012000:
        return "VK_ERROR_INVALID_SHADER_NV";
    default:
        return "Unknown error";
    }
}

void CheckVkResult(VkResult result, const char* file, int line)
{
    // Logs and carries on, so the caller still has to act on the result. Positive status codes
    // such as VK_INCOMPLETE (5) are logged too, although Vulkan does not count them as errors.
    if (result != VK_SUCCESS)
        PrintfConsole("Vulkan error %s (%d) file: %s, line: %d\n", VkResultToString(result), static_cast<int>(result),
                      file, line);
}
