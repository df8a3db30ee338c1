// The simulation benchmark: runs the Solvane scripts of the standard
// network, the standard network with synaptic failures and the large
// network, each in a process of its own, and reports for the
// training run the time per step, the synaptic deliveries per second and
// the peak memory per synapse (peak resident size over the synapse count),
// with the time of network creation.
//
//   solvane_netbench                 the three scripts of this folder
//   solvane_netbench SCRIPT...       the scripts named
//
// The scripts are ordinary: the driver only times the @CreateNetwork and
// @Train commands they call. Their own output goes to SCRIPT.log beside
// this program.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/output.h"
#include "engine/synaptic_activation.h"
#include "engine/time_step.h"
#include "script/parser.h"
#include "store/network_globals.h"
#include "store/system_var.h"

#ifndef SOLVANE_BENCH_DIR
#define SOLVANE_BENCH_DIR "."
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Timed {
    AtFunction command = nullptr;
    double seconds = 0;
    std::uint64_t steps = 0, deliveries = 0;
};
Timed creation, training;
std::string logDir = ".";

template <Timed& timed>
void timedCommand(ArgTokenList& args)
{
    const std::uint64_t steps = TimeStepsRun, deliveries = SynapticDeliveries;
    const auto start = Clock::now();
    timed.command(args);
    timed.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    timed.steps += TimeStepsRun - steps;
    timed.deliveries += SynapticDeliveries - deliveries;
}

template <Timed& timed>
void wrap(const std::string& name)
{
    SystemData<AtFunction>& entry = SystemVar::AtFunList.at(name);
    timed.command = entry.value;
    entry.value = &timedCommand<timed>;
}

// Runs one script in this process and prints its figures on one line.
int runScript(const std::string& script)
{
    std::ofstream log(logDir + "/" + script.substr(script.find_last_of('/') + 1) + ".log");
    Output::UseStandardStreams();
    program::mainPgm = new program();
    InitializeProgram();
    Output::StdOut = &log;
    wrap<creation>("CreateNetwork");
    wrap<training>("Train");
    SystemVar::SetStrVar("InputFile", script);
    Parser::ParseScript(script);
    log.flush();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    const double stepMs = training.steps ? training.seconds * 1000.0 / static_cast<double>(training.steps) : 0.0;
    const double perSecond = training.seconds > 0 ? static_cast<double>(training.deliveries) / training.seconds : 0.0;
    const double perSynapse = NumNetworkCon ? peakBytes / static_cast<double>(NumNetworkCon) : 0.0;
    std::printf("%-14s %7u %11u %8.1f %7llu %9.3f %13.3g %9.1f %9.0f\n",
                script.substr(script.find_last_of('/') + 1).c_str(), ni, NumNetworkCon, creation.seconds,
                static_cast<unsigned long long>(training.steps), stepMs, perSecond, perSynapse,
                peakBytes / 1048576.0);
    std::fflush(stdout);
    Output::FlushAll();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = argc > 0 ? argv[0] : "";
    if (self.find('/') != std::string::npos) logDir = self.substr(0, self.find_last_of('/'));
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) scripts.emplace_back(argv[i]);
    if (scripts.empty())
        scripts = {SOLVANE_BENCH_DIR "/standard.sl", SOLVANE_BENCH_DIR "/failures.sl", SOLVANE_BENCH_DIR "/large.sl"};

    std::printf("%-14s %7s %11s %8s %7s %9s %13s %9s %9s\n", "script", "ni", "synapses", "create s", "steps",
                "ms/step", "deliveries/s", "B/synapse", "peak MiB");
    std::fflush(stdout);
    int failures = 0;
    for (const std::string& script : scripts) {
        const pid_t child = fork();
        if (child == 0) std::_Exit(runScript(script));
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s failed (see its .log file in %s)\n", script.c_str(), logDir.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
