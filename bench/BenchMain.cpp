// The entry point of every benchmark program: sets the process up as the
// player does (the calling thread is the main thread and owns the main
// temporary stack) and runs the benchmarks with the console reporter.
// With --table_out=FILE it measures each case in --rounds=N alternating
// rounds (ours, then each peer, again and again, on one thread) and appends
// one tab-separated row per implementation to FILE:
//   program, case, implementation, nanoseconds per item (per iteration when
//   the case counts no items) in its fastest round, target, bytes per
//   second and items per second in that round, error, then for a peer the
//   ratio ours / peer of the two sides' fastest rounds and the smallest and
//   largest of the per-round ratios, the number of rounds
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
#include "Runtime/AreaRegistry.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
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
            if (run.error_occurred && !Bench::IsPeerUnavailable(run.error_message))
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
// one core for the whole case every round met that core's company, with a
// fresh pick every round the case samples the machine. Where the machine refuses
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
        m_Core = Bench::IdlestCore(allowed);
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

// The third of the rounds that other work on the machine disturbed least,
// judged by how far each side's time in the round lies above its fastest
// round (the product of both sides' excess for a pair). Such work only ever
// adds time (a time slice lost, caches refilled, the host's other thread on
// the core taking a share of it), and it takes a different share from
// different kinds of code (wide arithmetic against a chain of multiplies, a
// static split of a loop against work stealing): the median over every
// round followed how many rounds met it, and the same pair gave ratios 40 %
// apart from one run to the next. Both sides of a round met the same
// machine, so the pairs are kept whole.
std::vector<size_t> LeastDisturbedRounds(const std::vector<double>& first, const std::vector<double>& second)
{
    const double firstBest = *std::min_element(first.begin(), first.end());
    const double secondBest = *std::min_element(second.begin(), second.end());
    std::vector<std::pair<double, size_t>> excess;
    for (size_t round = 0; round < first.size(); ++round)
        excess.emplace_back(first[round] / firstBest * (second[round] / secondBest), round);
    std::sort(excess.begin(), excess.end());
    std::vector<size_t> rounds;
    for (size_t k = 0; k < (excess.size() + 2) / 3; ++k)
        rounds.push_back(excess[k].second);
    return rounds;
}

// Measures every implementation of a case in alternating rounds (A B C, then
// C B A, ...) and writes one row per implementation: its median time over
// the least disturbed third of the rounds and, for a peer, the median ratio
// ours / peer of the least disturbed third of the pairs, with the smallest
// and largest ratio of all of them.
// A case with threads of its own takes three times the rounds: its pairs
// spread far wider on a busy machine (a worker preempted in one round and
// not in the next), and more rounds give each side more chances of one in
// which the machine left its threads alone.
void MeasureCase(const Bench::Case& c, int rounds, SampleReporter& reporter, FILE* table, const std::string& program)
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
        if (c.implementations[i] == Bench::kOurs)
            ours = i;
    }
    for (size_t i = 0; i < c.implementations.size(); ++i)
    {
        std::string error;
        for (const Sample& s : rows[i])
        {
            if (!s.ran)
                error = "did not run";
            else if (!s.error.empty())
                error = s.error;
        }
        bool oursRan = ours < rows.size();
        for (size_t k = 0; oursRan && k < rows[ours].size(); ++k)
            oursRan = rows[ours][k].ran && rows[ours][k].error.empty();
        Sample best;
        std::string ratio = "\t\t";
        if (error.empty())
        {
            // Paired with ours; ours, or a side without ours to pair with, alone.
            const bool paired = oursRan && i != ours;
            const std::vector<Sample>& other = paired ? rows[ours] : rows[i];
            std::vector<double> times, otherTimes;
            for (size_t round = 0; round < rows[i].size(); ++round)
            {
                times.push_back(rows[i][round].nanoseconds);
                otherTimes.push_back(other[round].nanoseconds);
            }
            std::vector<double> ratios, quietRatios, quietTimes, quietBytes, quietItems;
            for (size_t round = 0; round < times.size(); ++round)
                ratios.push_back(otherTimes[round] / times[round]);
            for (size_t round : LeastDisturbedRounds(times, otherTimes))
            {
                quietRatios.push_back(ratios[round]);
                quietTimes.push_back(times[round]);
                quietBytes.push_back(rows[i][round].bytesPerSecond);
                quietItems.push_back(rows[i][round].itemsPerSecond);
            }
            best.nanoseconds = Median(quietTimes);
            best.bytesPerSecond = Median(quietBytes);
            best.itemsPerSecond = Median(quietItems);
            if (paired)
            {
                const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
                char text[96];
                snprintf(text, sizeof(text), "%.4g\t%.4g\t%.4g", Median(quietRatios), *low, *high);
                ratio = text;
            }
        }
        fprintf(table, "%s\t%s\t%s\t%.6g\t%s\t%.6g\t%.6g\t%s\t%s\t%d\t%s\n", program.c_str(), Field(c.name).c_str(),
                Field(c.implementations[i]).c_str(), best.nanoseconds, Field(c.targets[i]).c_str(), best.bytesPerSecond,
                best.itemsPerSecond, Field(error).c_str(), ratio.c_str(), rounds,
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
    // The areas plug into each other as they do in the player.
    InstallProgramAreaListAndRegister();
    CreateSerializedFileRegistry();

    FILE* table = nullptr;
    int rounds = 15;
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
        for (const Bench::Case& c : Bench::Cases())
        {
            bool selected = all;
            for (const std::string& implementation : c.implementations)
                selected = selected || std::regex_search(c.name + "/" + implementation, wanted);
            if (selected)
                MeasureCase(c, rounds, reporter, table, ProgramName(argv[0]));
        }
    }
    Bench::RunEndSteps();
    benchmark::Shutdown();
    if (table)
        fclose(table);
    return s_Failed ? 1 : 0;
}
