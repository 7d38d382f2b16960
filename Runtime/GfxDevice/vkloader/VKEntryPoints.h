#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// The process-wide table of Vulkan entry points, one pointer per command named
// as the command. The loader library is opened at run time; a machine without
// it simply has no Vulkan device. The table is written while the device is
// created, before any other thread uses Vulkan, and only read afterwards.
// Vulkan sources say `using namespace VulkanEntryPoints;` and call the
// commands by name.
namespace VulkanEntryPoints
{
#define VK_ENTRY(name) extern PFN_##name name;
#define VK_BOOTSTRAP_ENTRY(name) VK_ENTRY(name)
#define VK_CORE_ENTRY(name) VK_ENTRY(name)
#define VK_EXTENSION_ENTRY(name) VK_ENTRY(name)
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.def"
#undef VK_ENTRY
} // namespace VulkanEntryPoints

constexpr int kVulkanBootstrapEntryCount = 7;
constexpr int kVulkanEntryCount = 157;
constexpr const char* kVulkanLibraryName = "libvulkan.so.1";

// How the loader library is opened and its exports found (dlopen and dlsym
// here); tests substitute a resolver that lacks some exports.
class VulkanLibraryInterface
{
public:
    // The library handle, or null.
    virtual void* Open(const char* name) = 0;
    virtual void* Resolve(void* library, const char* symbol) = 0;
    // Non-zero when the library was released.
    virtual int Close(void* library) = 0;

protected:
    ~VulkanLibraryInterface() = default;
};

class SystemVulkanLibraryInterface final : public VulkanLibraryInterface
{
public:
    void* Open(const char* name) override;
    void* Resolve(void* library, const char* symbol) override;
    int Close(void* library) override;
};

// The resolver in use; the system one unless a test installs another.
Seam<VulkanLibraryInterface>& VulkanLibrarySeam();

// The loader library's handle; null while it is not loaded.
void* GetVulkanLibrary();

// Opens the library and resolves the seven bootstrap commands; true when they
// are all there. A loaded library is kept: later calls answer true at once.
bool LoadVulkanLibrary();
// Resolves every other command through vkGetInstanceProcAddr with the
// instance; a command the instance lacks keeps a null pointer.
void LoadVulkanEntryPoints(VkInstance instance);
// Clears all pointers and releases the library; the release's result, 0 when
// nothing was loaded.
int UnloadVulkanLibrary();

// A copy of the whole table, for tests that replace entry points and put the
// table back afterwards.
struct VulkanEntryPointTable
{
    PFN_vkVoidFunction entries[kVulkanEntryCount];

    static VulkanEntryPointTable Capture();
    void Restore() const;
    // How many of the entries are set.
    int CountSet() const;
};

// The names of the 157 commands in table order.
const char* GetVulkanEntryName(int index);

const char* VkResultToString(VkResult result);
// Reports a result other than VK_SUCCESS with the reporting source (its path
// from Runtime/ on) and line; the caller goes on.
void CheckVkResult(VkResult result, const char* file, int line);
