/*
 * Keeps the list of benchmark cases and the clean-up steps of a program, and reads the machine's
 * load to pick cores. Static initializers in the benchmark files call Register, which files an
 * implementation under its case and hands the benchmark library a wrapper around its body; main
 * later walks the finished list. Both lists live in function-local statics, so they exist
 * whichever file's initializer asks first. Nothing here takes a lock, so registering belongs on
 * one thread. The core functions compare two readings of /proc/stat around a sleep and block their
 * caller for that long.
 */
#include "bench/BenchSupport.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace
{
// Written by PeerUnavailable and looked for by IsPeerUnavailable; this prefix is all that tells a
// missing peer from a real failure, which would make the program exit with 1.
constexpr const char* kPeerUnavailable = "peer unavailable: ";

std::vector<std::function<void()>>& EndSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

// Idle and total time so far, in clock ticks, of the machine (cpu < 0) and
// of each core, from /proc/stat (user nice system idle iowait irq softirq
// steal ...).
struct CpuTime
{
    int cpu = -1;
    // Ticks when read from /proc/stat; in the results of IdleOver, a share from 0 to 1 with total
    // set to 1.
    double idle = 0.0;
    double total = 0.0;
};

// Stops at the first line that does not begin with "cpu", as those lines lead the file. The result
// is empty when the file cannot be opened.
std::vector<CpuTime> ReadCpuTimes()
{
    std::vector<CpuTime> times;
    FILE* stat = fopen("/proc/stat", "r");
    if (!stat)
        return times;
    char line[512];
    while (fgets(line, sizeof(line), stat) && strncmp(line, "cpu", 3) == 0)
    {
        CpuTime time;
        unsigned long long v[8] = {};
        const char* fields = line + 3;
        // The machine's line has a space after "cpu" and keeps -1. For "cpu12 ..." strtol reads 12
        // and moves fields past it.
        if (*fields != ' ')
            time.cpu = static_cast<int>(strtol(fields, const_cast<char**>(&fields), 10));
        // Four values are the least that include idle; later ones a kernel does not report stay 0.
        if (sscanf(fields, " %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                   &v[7]) < 4)
            continue;
        // Waiting for I/O counts as idle, since the core could run something else meanwhile.
        time.idle = static_cast<double>(v[3] + v[4]);
        for (unsigned long long value : v)
            time.total += static_cast<double>(value);
        times.push_back(time);
    }
    fclose(stat);
    return times;
}

// The idle share of the machine and of each core over the next window.
std::vector<CpuTime> IdleOver(std::chrono::milliseconds window)
{
    std::vector<CpuTime> before = ReadCpuTimes();
    std::this_thread::sleep_for(window);
    std::vector<CpuTime> after = ReadCpuTimes();
    std::vector<CpuTime> shares;
    for (const CpuTime& a : after)
    {
        for (const CpuTime& b : before)
        {
            // Matched by number, because a core may come or go during the sleep. Requiring a
            // larger total also rules out a division by zero. With idle going from 600 to 640 and
            // total from 1000 to 1050, the share is 40 / 50 = 0.8.
            if (a.cpu == b.cpu && a.total > b.total)
                shares.push_back(CpuTime{a.cpu, (a.idle - b.idle) / (a.total - b.total), 1.0});
        }
    }
    return shares;
}

std::vector<Bench::Case>& MutableCases()
{
    static std::vector<Bench::Case> cases;
    return cases;
}

// Creates the case when the name is new, so MarkParallel may come before or after Register. The
// reference is good only until another case is added, which can move the vector's contents.
Bench::Case& CaseNamed(const std::string& name)
{
    std::vector<Bench::Case>& cases = MutableCases();
    for (Bench::Case& c : cases)
    {
        if (c.name == name)
            return c;
    }
    cases.push_back(Bench::Case{name, {}, {}, false});
    return cases.back();
}
} // namespace

namespace Bench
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
    Bench::Case& registered = CaseNamed(caseName);
    // The two lists grow together, as the table run looks up the target by the implementation's
    // index.
    registered.implementations.push_back(implementation);
    registered.targets.push_back(target);
    // The body and target are captured by value because the wrapper runs long after Register has
    // returned.
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(),
                                                                     [body, target](benchmark::State& state)
                                                                     {
                                                                         body(state);
                                                                         if (!target.empty())
                                                                             state.SetLabel(target);
                                                                     });
    // Wall-clock time rather than the calling thread's CPU time, so work done on other threads
    // counts.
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
    // Last added, first run. Each step leaves the list before it is called, so a step may itself
    // call AtEnd and the loop picks up the new one.
    std::vector<std::function<void()>>& steps = EndSteps();
    while (!steps.empty())
    {
        std::function<void()> step = std::move(steps.back());
        steps.pop_back();
        step();
    }
}

int OnlineCores()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int FreeCores()
{
    const int cores = OnlineCores();
    int free = cores;
    // The idle share now, over a window long enough to see several of the
    // kernel's ticks on every core...
    for (const CpuTime& share : IdleOver(std::chrono::milliseconds(500)))
    {
        if (share.cpu < 0)
            free = static_cast<int>(std::lround(share.idle * cores));
    }
    // ... and over the last minute: builds come in bursts, and a lull of
    // half a second would promise cores the next burst takes back.
    double load = 0.0;
    if (getloadavg(&load, 1) == 1)
        free = std::min(free, cores - static_cast<int>(std::ceil(load)));
    return std::clamp(free, 1, cores);
}

int IdlestCore(const std::vector<int>& allowed)
{
    // Stays -1 when no allowed core was measured, and CorePin then uses the core it runs on.
    // Starting bestIdle below 0 lets even a fully busy core be chosen.
    int best = -1;
    double bestIdle = -1.0;
    for (const CpuTime& share : IdleOver(std::chrono::milliseconds(100)))
    {
        if (share.cpu >= 0 && share.idle > bestIdle &&
            std::find(allowed.begin(), allowed.end(), share.cpu) != allowed.end())
        {
            best = share.cpu;
            bestIdle = share.idle;
        }
    }
    return best;
}

// The same size and seed give the same bytes.
std::vector<uint8_t> MakeCompressibleBytes(size_t size, uint64_t seed)
{
    std::vector<uint8_t> bytes(size);
    Random random(seed);
    size_t i = 0;
    while (i < size)
    {
        const size_t run = random.Range(4, 64);
        // The first 1024 bytes are always random, so a copy can reach back up to 1024 bytes
        // without leaving the buffer.
        if (i >= 1024 && random.Range(0, 99) < 60)
        {
            // A copy of earlier bytes, as repeated records and strings are.
            const size_t from = i - random.Range(16, 1024);
            // Must go byte by byte: the run may be longer than the distance and then reads bytes
            // it has just written. A distance of 16 and a run of 40 repeats the 16 bytes two and a
            // half times.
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
} // namespace Bench
