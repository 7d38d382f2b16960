// The entry point of every benchmark program: sets the process up as the
// player does (the calling thread is the main thread and owns the main
// temporary stack) and runs the benchmarks with the console reporter.
// With --table_out=FILE it measures each case in --rounds=N alternating
// rounds (ours, then each peer, again and again, on one thread) and appends
// one tab-separated row per implementation to FILE:
//   program, case, implementation, nanoseconds per item (per iteration when
//   the case counts no items; median of the rounds), target, bytes per
//   second, items per second, error, then for a peer the median, smallest
//   and largest of the per-round ratios ours / peer, the number of rounds
//   (three times N for a case with threads of its own), and whether the
//   case ran pinned to one core.

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "bench/BenchSupport.h"

namespace
{
bool s_Failed = false;

// Peers loaded with dlopen (jemalloc) keep their thread state in the static
// TLS block, which glibc sizes at start-up; ask for room and start again.
void EnsureStaticTlsRoom(char** argv)
{
    constexpr const char* kTunable = "glibc.rtld.optional_static_tls=";
    const char* current = getenv("GLIBC_TUNABLES");
    if ((current && strstr(current, kTunable)) || getenv("SORVI_BENCH_RESTARTED"))
        return;
    std::string value = current && *current ? std::string(current) + ":" : std::string();
    value += kTunable;
    value += "65536";
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    setenv("SORVI_BENCH_RESTARTED", "1", 1);
    execv("/proc/self/exe", argv);
    // Without a restart the peers that need the room report themselves unavailable.
}

std::string ProgramName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string Field(std::string text)
{
    for (char& c : text)
    {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

// One measurement of one implementation: what the table needs of a run.
struct Sample
{
    double nanoseconds = 0.0;
    double bytesPerSecond = 0.0;
    double itemsPerSecond = 0.0;
    std::string error;
    bool ran = false;
};

double Counter(const benchmark::BenchmarkReporter::Run& run, const char* name)
{
    auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
}

// Prints every run as the console reporter does (the programs' logs) and
// keeps the last one for the table.
class SampleReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so that logs stay plain text.
    SampleReporter() : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred && !bench::IsPeerUnavailable(run.error_message))
                s_Failed = true;
            if (run.run_type == Run::RT_Aggregate)
                continue;
            m_Last = Sample();
            m_Last.ran = true;
            m_Last.bytesPerSecond = Counter(run, "bytes_per_second");
            m_Last.itemsPerSecond = Counter(run, "items_per_second");
            if (run.error_occurred)
                m_Last.error = run.error_message;
            // Per item where the case counts items (a batch, a pair of calls), else per iteration.
            else if (m_Last.itemsPerSecond > 0.0)
                m_Last.nanoseconds = 1e9 / m_Last.itemsPerSecond;
            else
                m_Last.nanoseconds = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    Sample Take()
    {
        Sample s = m_Last;
        m_Last = Sample();
        return s;
    }

private:
    Sample m_Last;
};

// A filter that selects exactly one registered benchmark (with whatever
// suffixes the library adds: threads, real or manual time).
std::string ExactFilter(const std::string& name)
{
    std::string pattern = "^";
    for (char c : name)
    {
        if (strchr("\\.^$|()[]{}*+?", c))
            pattern += '\\';
        pattern += c;
    }
    return pattern + "(/.*)?$";
}

// Both sides of a round of a single-thread case run on one core, so that
// neither pays for a migration: the core that other programs left idle
// longest just before the round, else the one it runs on. On a busy machine
// a core shared with a build gives a time share and evicts the caches every
// time slice, and cores differ in what shares them for seconds on end; with
// one core for the whole case the median followed that core's company, with
// a fresh pick every round it samples the machine. Where the machine refuses
// (a restricted CPU set), cases run unpinned.
class CorePin
{
public:
    CorePin() { m_Saved = sched_getaffinity(0, sizeof(m_Original), &m_Original) == 0; }

    // Picks the core of the next round.
    void Choose()
    {
        if (!m_Saved)
            return;
        std::vector<int> allowed;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        {
            if (CPU_ISSET(cpu, &m_Original))
                allowed.push_back(cpu);
        }
        m_Core = bench::IdlestCore(allowed);
    }

    void Pin()
    {
        const int cpu = m_Core >= 0 ? m_Core : sched_getcpu();
        if (!m_Saved || cpu < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        m_Pinned = sched_setaffinity(0, sizeof(one), &one) == 0;
        m_EverPinned = m_EverPinned || m_Pinned;
    }

    bool EverPinned() const { return m_EverPinned; }

    // Threads started while pinned (a peer's helpers) get the whole set back too.
    void Release()
    {
        if (!m_Pinned)
            return;
        m_Pinned = false;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks)
            return;
        while (dirent* entry = readdir(tasks))
        {
            const pid_t tid = static_cast<pid_t>(atoi(entry->d_name));
            if (tid > 0)
                sched_setaffinity(tid, sizeof(m_Original), &m_Original);
        }
        closedir(tasks);
    }

private:
    cpu_set_t m_Original;
    bool m_Saved = false;
    int m_Core = -1;
    bool m_Pinned = false;
    bool m_EverPinned = false;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Measures every implementation of a case in alternating rounds (A B C, then
// C B A, ...) and writes one row per implementation: the median of its rounds
// and, for a peer, the median of the per-round ratios ours / peer with their
// smallest and largest value.
// A case with threads of its own takes three times the rounds: its pairs
// spread far wider on a busy machine (a worker preempted in one round and
// not in the next), and the median needs more of them to settle.
void MeasureCase(const bench::Case& c, int rounds, SampleReporter& reporter, FILE* table, const std::string& program)
{
    if (c.parallel)
        rounds *= 3;
    CorePin pin;
    std::vector<std::vector<Sample>> rows(c.implementations.size());
    for (int round = 0; round < rounds; ++round)
    {
        if (!c.parallel)
            pin.Choose();
        // Every other round runs the other way round, so that no side always
        // follows the other (and inherits its caches or its heap's state).
        for (size_t k = 0; k < c.implementations.size(); ++k)
        {
            const size_t i = round % 2 ? c.implementations.size() - 1 - k : k;
            if (!c.parallel)
                pin.Pin();
            benchmark::RunSpecifiedBenchmarks(&reporter, ExactFilter(c.name + "/" + c.implementations[i]));
            pin.Release();
            rows[i].push_back(reporter.Take());
        }
    }
    size_t ours = c.implementations.size();
    for (size_t i = 0; i < c.implementations.size(); ++i)
    {
        if (c.implementations[i] == bench::kOurs)
            ours = i;
    }
    for (size_t i = 0; i < c.implementations.size(); ++i)
    {
        std::string error;
        std::vector<double> times, ratios, bytes, items;
        for (int round = 0; round < rounds; ++round)
        {
            const Sample& s = rows[i][static_cast<size_t>(round)];
            if (!s.ran)
                error = "did not run";
            else if (!s.error.empty())
                error = s.error;
            times.push_back(s.nanoseconds);
            bytes.push_back(s.bytesPerSecond);
            items.push_back(s.itemsPerSecond);
            if (ours < rows.size() && i != ours)
            {
                const Sample& o = rows[ours][static_cast<size_t>(round)];
                if (o.ran && o.error.empty() && s.nanoseconds > 0.0)
                    ratios.push_back(o.nanoseconds / s.nanoseconds);
            }
        }
        std::string ratio = "\t\t";
        if (error.empty() && !ratios.empty())
        {
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            char text[96];
            snprintf(text, sizeof(text), "%.4g\t%.4g\t%.4g", Median(ratios), *low, *high);
            ratio = text;
        }
        fprintf(table, "%s\t%s\t%s\t%.6g\t%s\t%.6g\t%.6g\t%s\t%s\t%d\t%s\n", program.c_str(), Field(c.name).c_str(),
                Field(c.implementations[i]).c_str(), Median(times), Field(c.targets[i]).c_str(), Median(bytes),
                Median(items), Field(error).c_str(), ratio.c_str(), rounds,
                c.parallel         ? "threads"
                : pin.EverPinned() ? "pinned"
                                   : "unpinned");
        fflush(table);
    }
}
} // namespace

int main(int argc, char** argv)
{
    EnsureStaticTlsRoom(argv);
    ThreadInitializeMemory();

    FILE* table = nullptr;
    int rounds = 9;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        constexpr const char* kTableFlag = "--table_out=";
        constexpr const char* kRoundsFlag = "--rounds=";
        if (strncmp(argv[i], kTableFlag, strlen(kTableFlag)) == 0)
        {
            table = fopen(argv[i] + strlen(kTableFlag), "a");
            if (!table)
            {
                fprintf(stderr, "cannot open %s\n", argv[i] + strlen(kTableFlag));
                return 2;
            }
            continue;
        }
        if (strncmp(argv[i], kRoundsFlag, strlen(kRoundsFlag)) == 0)
        {
            rounds = atoi(argv[i] + strlen(kRoundsFlag));
            if (rounds < 1)
            {
                fprintf(stderr, "--rounds takes a count of at least 1\n");
                return 2;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    SampleReporter reporter;
    if (!table)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
    {
        // The table run: every case in interleaved rounds, the cases the
        // filter names (all by default).
        const std::string filter = benchmark::GetBenchmarkFilter();
        const bool all = filter.empty() || filter == "." || filter == "all";
        const std::regex wanted(all ? std::string(".") : filter);
        for (const bench::Case& c : bench::Cases())
        {
            bool selected = all;
            for (const std::string& implementation : c.implementations)
                selected = selected || std::regex_search(c.name + "/" + implementation, wanted);
            if (selected)
                MeasureCase(c, rounds, reporter, table, ProgramName(argv[0]));
        }
    }
    bench::RunEndSteps();
    benchmark::Shutdown();
    if (table)
        fclose(table);
    return s_Failed ? 1 : 0;
}
