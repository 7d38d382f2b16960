#pragma once

// What a run on lavapipe needs of the machine: the Vulkan driver, the
// validation layer and vkd3d (the Direct3D 12 device's library, which the
// Direct3D 9 and 11 devices run on too), and the skip of a test whose
// machine lacks them.
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

inline constexpr char kD3D12LavapipeIcd[] = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
inline constexpr char kD3D12ValidationManifest[] = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";

inline bool D3D12LavapipeInstalled()
{
    return access(kD3D12LavapipeIcd, R_OK) == 0 && access(kD3D12ValidationManifest, R_OK) == 0 &&
           access("/usr/lib/x86_64-linux-gnu/libvkd3d.so.1", R_OK) == 0;
}

// Skips a test whose machine lacks what it needs, unless the run demands it.
#define SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE()                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!D3D12LavapipeInstalled())                                                                                 \
        {                                                                                                              \
            if (getenv("SORVI_REQUIRE_DISPLAY") != nullptr)                                                            \
                FAIL() << "lavapipe, the validation layer or vkd3d is missing";                                        \
            GTEST_SKIP() << "lavapipe, the validation layer or vkd3d is not installed";                                \
        }                                                                                                              \
    } while (0)
