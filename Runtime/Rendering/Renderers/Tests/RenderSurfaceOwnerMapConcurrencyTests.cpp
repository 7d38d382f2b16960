/*
 * Stresses the map from render surfaces to their owning textures with one writer and three reader
 * threads. The main thread registers and removes 64 surfaces over and over while the readers look
 * them up and count any answer that is neither null nor the expected owner.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Renderers/RenderTextures/RenderSurfaceOwnerMap.h"

namespace
{
// Readers on other threads see each surface either without an owner or with
// the one registered for it, while the main thread registers and removes.
TEST(RenderSurfaceOwnerMapConcurrencyTest, ReadersSeeWholeEntriesWhileTheWriterChangesThem)
{
    RenderSurfaceOwnerMap::Create();
    constexpr int kSurfaces = 64;
    std::vector<RenderSurface> surfaces(kSurfaces);
    // The address only serves as a recognisable non-null value; it is compared but never
    // dereferenced.
    RenderTexture* const owner = reinterpret_cast<RenderTexture*>(&surfaces);
    std::atomic<bool> stop{false};
    std::atomic<int> wrongOwners{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back(
            [&]
            {
                while (!stop.load(std::memory_order_relaxed))
                    for (RenderSurface& surface : surfaces)
                    {
                        RenderTexture* found = RenderSurfaceOwnerMap::FindOwner(RenderSurfaceHandle{&surface});
                        if (found != nullptr && found != owner)
                            wrongOwners.fetch_add(1, std::memory_order_relaxed);
                    }
            });
    for (int round = 0; round < 200; ++round)
        for (RenderSurface& surface : surfaces)
        {
            RenderSurfaceOwnerMap::Register(RenderSurfaceHandle{&surface}, owner);
            // Even rounds leave the entries in place, so odd rounds register over an existing one
            // before removing it. The last round, 199, is odd and leaves no entry.
            if ((round & 1) != 0)
                RenderSurfaceOwnerMap::Unregister(RenderSurfaceHandle{&surface});
        }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrongOwners.load(), 0);
    for (RenderSurface& surface : surfaces)
    {
        EXPECT_EQ(RenderSurfaceOwnerMap::FindOwner(RenderSurfaceHandle{&surface}), nullptr);
        // The entry is already gone, so this also covers removing an absent surface.
        RenderSurfaceOwnerMap::Unregister(RenderSurfaceHandle{&surface});
    }
}
} // namespace
