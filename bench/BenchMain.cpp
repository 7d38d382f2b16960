// The entry point of every benchmark program: sets the process up as the
// player does (the calling thread is the main thread and owns the main
// temporary stack), runs the benchmarks with the console reporter and, with
// --table_out=FILE, appends one tab-separated row per result to FILE:
//   program, case, implementation, nanoseconds per item (per iteration when
//   the case counts no items), target, bytes per second, items per second,
//   error.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

class TableReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so that logs stay plain text.
    TableReporter(std::string program, FILE* table)
        : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),
          m_Program(std::move(program)), m_Table(table)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred && !bench::IsPeerUnavailable(run.error_message))
                s_Failed = true;
            if (m_Table && Wanted(run))
                Write(run);
        }
    }

private:
    // One row per case: the single measurement, or the median of repetitions.
    static bool Wanted(const Run& run)
    {
        if (run.run_type == Run::RT_Aggregate)
            return run.aggregate_name == "median";
        return run.repetitions <= 1 || run.error_occurred;
    }

    static double Counter(const Run& run, const char* name)
    {
        auto it = run.counters.find(name);
        return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
    }

    void Write(const Run& run)
    {
        const std::string& name = run.run_name.function_name;
        const size_t slash = name.rfind('/');
        const std::string caseName = slash == std::string::npos ? name : name.substr(0, slash);
        const std::string implementation = slash == std::string::npos ? bench::kOurs : name.substr(slash + 1);
        // Per item where the case counts items (a batch, a pair of calls), else per iteration.
        const double items = Counter(run, "items_per_second");
        double nanoseconds = 0.0;
        if (!run.error_occurred)
            nanoseconds = items > 0.0
                              ? 1e9 / items
                              : run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        fprintf(m_Table, "%s\t%s\t%s\t%.6g\t%s\t%.6g\t%.6g\t%s\n", m_Program.c_str(), Field(caseName).c_str(),
                Field(implementation).c_str(), nanoseconds, Field(run.report_label).c_str(),
                Counter(run, "bytes_per_second"), items, Field(run.error_occurred ? run.error_message : "").c_str());
        fflush(m_Table);
    }

    std::string m_Program;
    FILE* m_Table;
};
} // namespace

int main(int argc, char** argv)
{
    EnsureStaticTlsRoom(argv);
    ThreadInitializeMemory();

    FILE* table = nullptr;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        constexpr const char* kTableFlag = "--table_out=";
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
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    TableReporter reporter(ProgramName(argv[0]), table);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::RunEndSteps();
    benchmark::Shutdown();
    if (table)
        fclose(table);
    return s_Failed ? 1 : 0;
}
