#include "bench/BenchSupport.h"

#include <utility>

namespace
{
constexpr const char* kPeerUnavailable = "peer unavailable: ";

std::vector<std::function<void()>>& EndSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

std::vector<bench::Case>& MutableCases()
{
    static std::vector<bench::Case> cases;
    return cases;
}

bench::Case& CaseNamed(const std::string& name)
{
    std::vector<bench::Case>& cases = MutableCases();
    for (bench::Case& c : cases)
    {
        if (c.name == name)
            return c;
    }
    cases.push_back(bench::Case{name, {}, {}, false});
    return cases.back();
}
} // namespace

namespace bench
{
const std::vector<Case>& Cases()
{
    return MutableCases();
}

void MarkParallel(const std::string& caseName)
{
    CaseNamed(caseName).parallel = true;
}

benchmark::internal::Benchmark* Register(const std::string& caseName, const std::string& implementation, CaseBody body,
                                         const std::string& target, bool manualTime)
{
    const std::string name = caseName + "/" + implementation;
    bench::Case& registered = CaseNamed(caseName);
    registered.implementations.push_back(implementation);
    registered.targets.push_back(target);
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(),
                                                                     [body, target](benchmark::State& state)
                                                                     {
                                                                         body(state);
                                                                         if (!target.empty())
                                                                             state.SetLabel(target);
                                                                     });
    return manualTime ? b->UseManualTime() : b->UseRealTime();
}

void Fail(benchmark::State& state, const std::string& message)
{
    state.SkipWithError(message.c_str());
}

void PeerUnavailable(benchmark::State& state, const std::string& message)
{
    state.SkipWithError((kPeerUnavailable + message).c_str());
}

bool IsPeerUnavailable(const std::string& errorMessage)
{
    return errorMessage.rfind(kPeerUnavailable, 0) == 0;
}

void AtEnd(std::function<void()> step)
{
    EndSteps().push_back(std::move(step));
}

void RunEndSteps()
{
    std::vector<std::function<void()>>& steps = EndSteps();
    while (!steps.empty())
    {
        std::function<void()> step = std::move(steps.back());
        steps.pop_back();
        step();
    }
}

std::vector<uint8_t> MakeCompressibleBytes(size_t size, uint64_t seed)
{
    std::vector<uint8_t> bytes(size);
    Random random(seed);
    size_t i = 0;
    while (i < size)
    {
        const size_t run = random.Range(4, 64);
        if (i >= 1024 && random.Range(0, 99) < 60)
        {
            // A copy of earlier bytes, as repeated records and strings are.
            const size_t from = i - random.Range(16, 1024);
            for (size_t k = 0; k < run && i < size; ++k)
                bytes[i++] = bytes[from + k];
        }
        else
        {
            for (size_t k = 0; k < run && i < size; ++k)
                bytes[i++] = static_cast<uint8_t>(random.Next() >> 56);
        }
    }
    return bytes;
}
} // namespace bench
