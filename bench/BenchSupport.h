#pragma once

// Shared pieces of the benchmark programs: registration of a case measured
// by our code and by its peers, deterministic inputs, and the table rows
// that scripts/bench merges into one table.
//
// A case is registered as "<case>/<implementation>"; the implementation
// "ours" is our code, every other one a peer measured on the same input in
// the same run. A peer may carry a target for the ratio ours / peer
// ("<= 1.0"); peers without one are printed for reference.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace Bench
{
constexpr const char* kOurs = "ours";

using CaseBody = std::function<void(benchmark::State&)>;

// A registered case and its implementations, in registration order (the
// interleaved table run walks these).
struct Case
{
    std::string name;
    std::vector<std::string> implementations;
    // The ratio ours / implementation must meet, one per implementation (empty: reference only).
    std::vector<std::string> targets;
    // Runs threads of its own (job workers, several benchmark threads), so it
    // is not pinned to one core.
    bool parallel = false;
};
const std::vector<Case>& Cases();
void MarkParallel(const std::string& caseName);

// Registers "<caseName>/<implementation>"; target is the ratio ours / this
// implementation must meet (empty: reference only). Returns the benchmark so
// that the caller can add threads or iteration limits.
// Times are wall-clock times, or with manualTime what the body reports
// through State::SetIterationTime.
benchmark::internal::Benchmark* Register(const std::string& caseName, const std::string& implementation, CaseBody body,
                                         const std::string& target = "", bool manualTime = false);

// A failure of the code measured (a wrong result, a refused input): the run
// is dropped and the program ends with a non-zero status.
void Fail(benchmark::State& state, const std::string& message);
// A peer that cannot be loaded on this machine: the run is dropped and
// listed, without failing the program.
void PeerUnavailable(benchmark::State& state, const std::string& message);
bool IsPeerUnavailable(const std::string& errorMessage);

// Work to do once every benchmark has run (stopping what a case started
// for the whole program), last registered first.
void AtEnd(std::function<void()> step);
void RunEndSteps();

// The machine's online cores, at least 1.
int OnlineCores();
// The cores the rest of the machine leaves idle: the fewer of those idle
// over a short window of the system's CPU counters and of those the last
// minute's load average leaves (all of them where neither can be read), at
// least 1.
int FreeCores();
// Of the allowed cores, the one that was idle longest over a short window
// (-1 when the counters cannot be read).
int IdlestCore(const std::vector<int>& allowed);

// xorshift64*: the same sequence on every run and machine.
class Random
{
public:
    explicit Random(uint64_t seed) : m_State(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t Next()
    {
        m_State ^= m_State >> 12;
        m_State ^= m_State << 25;
        m_State ^= m_State >> 27;
        return m_State * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [low, high].
    size_t Range(size_t low, size_t high) { return low + static_cast<size_t>(Next() % (high - low + 1)); }
    // Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

private:
    uint64_t m_State;
};

// Bytes that compress about as well as typical asset data (roughly 2:1 with
// LZ4): runs copied from earlier in the buffer mixed with fresh noise.
std::vector<uint8_t> MakeCompressibleBytes(size_t size, uint64_t seed);
} // namespace Bench
