// Start-up: what constructing and preparing instances costs (48 kHz, 512-sample blocks), as a
// host loading a session pays it. Each measurement runs in a fresh process (this program
// started again with --startup-probe N), so nothing is warm or reused from earlier
// instances: it constructs and prepares N instances one after the other and reports, for
// each, the process's CPU time (every thread) and the growth of its resident memory.
// BM_Startup reports the first instance, the mean of the others and all eight together.

#include "StartupProbe.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

double processCpuSeconds() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + 1.0e-6 * static_cast<double> (t.tv_usec); };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double residentMegabytes() noexcept
{
    long pages = 0, resident = 0;
    if (auto* file = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (file);
    }
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Probe
{
    double cpuMs = 0.0;
    double rssMb = 0.0;
};

// One line per instance from a fresh process: "cpu_ms rss_mb".
std::vector<Probe> runProbe (int instances)
{
    std::vector<Probe> probes;
    char self[4096] {};
    const auto length = readlink ("/proc/self/exe", self, sizeof (self) - 1);
    if (length <= 0)
        return probes;
    const auto command = std::string (self, static_cast<size_t> (length)) + " --startup-probe " + std::to_string (instances);
    if (auto* pipe = popen (command.c_str(), "r"))
    {
        Probe p;
        while (std::fscanf (pipe, "%lf %lf", &p.cpuMs, &p.rssMb) == 2)
            probes.push_back (p);
        pclose (pipe);
    }
    return probes;
}

void BM_Startup (benchmark::State& state)
{
    constexpr int instances = 8;
    double first = 0.0, others = 0.0, all = 0.0, firstRss = 0.0, otherRss = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        const auto probes = runProbe (instances);
        if (probes.size() != static_cast<size_t> (instances))
        {
            state.SkipWithError ("the start-up probe did not report every instance");
            return;
        }
        first += probes[0].cpuMs;
        firstRss += probes[0].rssMb;
        for (size_t i = 1; i < probes.size(); ++i)
        {
            others += probes[i].cpuMs / (instances - 1);
            otherRss += probes[i].rssMb / (instances - 1);
        }
        for (const auto& p : probes)
            all += p.cpuMs;
        ++runs;
    }
    const auto n = static_cast<double> (std::max (1, runs));
    state.counters["first_cpu_ms"] = first / n;
    state.counters["next_cpu_ms"] = others / n;
    state.counters["eight_cpu_ms"] = all / n;
    state.counters["first_rss_mb"] = firstRss / n;
    state.counters["next_rss_mb"] = otherRss / n;
}
BENCHMARK (BM_Startup)->Iterations (3)->Unit (benchmark::kMillisecond);
} // namespace

int StartupProbe::run (int instances)
{
    std::vector<std::unique_ptr<NadrelProcessor>> kept;
    for (int i = 0; i < instances; ++i)
    {
        const auto cpuBefore = processCpuSeconds();
        const auto rssBefore = residentMegabytes();
        auto processor = std::make_unique<NadrelProcessor>();
        processor->prepareToPlay (rate, block);
        std::printf ("%.3f %.3f\n", 1000.0 * (processCpuSeconds() - cpuBefore), residentMegabytes() - rssBefore);
        std::fflush (stdout);
        kept.push_back (std::move (processor));
    }
    return 0;
}
