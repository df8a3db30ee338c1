// Cell-recording files.
#include "engine/cell_recording.h"

#include <cmath>
#include <fstream>

#include "args/convert.h"
#include "core/error_report.h"
#include "core/tolerance.h"
#include "core/output.h"
#include "network/network_state.h"
#include "store/system_var.h"

namespace {

// Fixed at the first cell record of the process, for all later ones.
bool isTimeUnitSet = false;
float timeUnit = 0.0f;
bool isStartSet = false;
// Shared by all cells and files, so their times have one common zero.
std::int32_t startStep = 0;

}  // namespace

void RecordSynapticFiring(int cell, const std::string& fileName)
{
    // Widening ni before the subtraction lets an empty network print 0..-1 instead of wrapping
    // round.
    if (cell < 0 || static_cast<std::uint32_t>(cell) >= ni)
        ErrorExit("Error in RecordSynapticFiring: cell " + std::to_string(cell) +
                  " is outside the network of " + std::to_string(ni) + " neurons (0.." +
                  std::to_string(static_cast<long long>(ni) - 1) + ")");
    if (!isTimeUnitSet) {
        const float deltaT = SystemVar::GetFloatVar("deltaT");
        const float alpha = SystemVar::GetFloatVar("alpha");
        // A value within tolerance of -1 counts as unset. deltaT wins when both are set; with
        // alpha alone at 0.9 the unit is about 10.54.
        if (std::fabs(deltaT + 1.0f) > FloatTolerance)
            timeUnit = deltaT;
        else if (std::fabs(alpha + 1.0f) > FloatTolerance)
            timeUnit = -100.0f * std::log(alpha);
        else
            ErrorExit("Time interval not set. Please set at least one of: deltaT, alpha\n");
        isTimeUnitSet = true;
    }

    // Appending keeps lines from earlier runs, so times in one file can start again from 0.
    std::ofstream file(fileName, std::ios::app);
    if (!file)
        ErrorExit("Error in RecordSynapticFiring: Could not open file " + fileName + " for writing");
    if (!isStartSet) {
        startStep = timeStep;
        isStartSet = true;
    }
    // With a first record at step 7 and a unit of 2, step 10 is written as 6.
    file << static_cast<float>(timeStep - startStep) * timeUnit << " ";
    for (const DendriticSynapse& s : inRow(static_cast<std::uint32_t>(cell))) {
        // The synapse's index comes from its address, so s must stay a reference into
        // inMatrix.records; a copy would give a meaningless offset.
        const std::uint32_t pre = SynapsePre(static_cast<std::uint32_t>(&s - inMatrix.records.data()));
        if (zi[pre]) file << s.weight << " " << pre << " ";
    }
    // Written even when no presynaptic neuron fired, leaving just the time and -1.
    file << "-1" << "\n";
    // A line that did not reach the file (a full disk) must not pass for
    // recorded.
    CloseWrittenFile(file, "Error in RecordSynapticFiring: Unable to write " + fileName);
}

void RecordCells(const std::vector<std::string>& pairs)
{
    // This report carries neither the banner nor the script position.
    if (pairs.size() % 2 != 0)
        ReportAndExit(
            "Odd number of arguments to Cell Recording. Number of arguments must be even as they are given "
            "as pair of cell,filename.\n");
    // Pairs may share a file, but the lines do not name their cell, so only their order tells them
    // apart.
    for (std::size_t k = 0; k < pairs.size(); k += 2) RecordSynapticFiring(from_string<int>(pairs[k]), pairs[k + 1]);
}
