// A chain of 50,000 game objects joined link by link with SetParent (world
// pose not kept): from its leaf up, where each join takes the chain made so
// far under a lone link, against the same chain joined from its root down,
// where each join takes a lone link under the chain's end. Making the game
// objects and destroying the chain are not timed. The smoke run
// (SORVI_BENCH_SMOKE set) joins a chain of 1,000 to keep it short.
#include <chrono>
#include <cstdlib>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "bench/BenchSupport.h"

namespace
{
int ChainLength()
{
    static const int s_Length = std::getenv("SORVI_BENCH_SMOKE") != nullptr ? 1000 : 50000;
    return s_Length;
}

template <typename Join> void JoinChain(benchmark::State& state, Join join)
{
    static const char* const kTransformOnly[] = {"Transform", nullptr};
    // Every engine class, once for the program, as the player has them.
    static const bool s_TypeSystem = (SetUpEngineTestTypeSystem(), true);
    (void)s_TypeSystem;
    const int kLinks = ChainLength();
    for (auto _ : state)
    {
        std::vector<Transform*> links;
        links.reserve(kLinks);
        for (int i = 0; i < kLinks; ++i)
        {
            GameObject* link = CreateEngineGameObject("Link", kTransformOnly);
            if (link == nullptr || link->GetTransform() == nullptr)
                return Bench::Fail(state, "a link could not be made");
            links.push_back(link->GetTransform());
        }
        const auto start = std::chrono::steady_clock::now();
        const bool joined = join(links);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        const bool whole = links.back()->GetDepth() == kLinks - 1 && links.front()->GetHierarchyCount() == kLinks;
        DestroyObjectHierarchy(*links.front()->GetGameObject());
        if (!joined || !whole)
            return Bench::Fail(state, "the chain was not joined whole");
    }
    state.SetItemsProcessed(state.iterations() * (kLinks - 1));
}

void JoinFromLeafUp(benchmark::State& state)
{
    JoinChain(state,
              [](std::vector<Transform*>& links)
              {
                  for (int i = static_cast<int>(links.size()) - 1; i >= 1; --i)
                      if (!links[i]->SetParent(links[i - 1], false))
                          return false;
                  return true;
              });
}

void JoinFromRootDown(benchmark::State& state)
{
    JoinChain(state,
              [](std::vector<Transform*>& links)
              {
                  for (int i = 1; i < static_cast<int>(links.size()); ++i)
                      if (!links[i]->SetParent(links[i - 1], false))
                          return false;
                  return true;
              });
}

const bool s_Registered = []
{
    const char* chain = "hierarchy: join a chain of 50,000 from its leaf up";
    Bench::Register(chain, Bench::kOurs, JoinFromLeafUp, "", true)->Iterations(1);
    // Bottom-up costs about what top-down does: each join marks one new link.
    Bench::Register(chain, "the same chain joined from its root down", JoinFromRootDown, "<= 2.0", true)->Iterations(1);
    return true;
}();
} // namespace
