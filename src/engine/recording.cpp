// Per-step recording buffers, the recording mask and the stored results.
#include "engine/recording.h"

#include <algorithm>

#include "model/population.h"
#include "network/network_state.h"

namespace {

// Collects the state of each step in buffers and hands them to the variable store under names made
// of a prefix and a suffix. MakeRecordingMask turns the list of unwanted names into one flag per
// buffer; UpdateBuffers and StoreBuffers need the same mask, so that what is stored was also
// filled. UpdateBuffers reads the network's globals as they stand and so belongs after the step's
// firing. The order of the suffixes has to match the Rec constants that index them.
const char* const Suffixes[RecordedBufferCount] = {
    "Buffer",      "ExtBuffer",     "BusLines",      "IntBusLines", "KWeights",
    "Inhibitions", "FBInternrnExc", "FFInternrnExc", "Activity",    "Thresholds",
};

}  // namespace

std::string BufferName(const std::string& prefix, int buffer) { return prefix + Suffixes[buffer]; }

RecordingMask MakeRecordingMask(const std::vector<std::string>& norecord, const std::string& prefix)
{
    RecordingMask mask;
    mask.fill(true);
    // Names must match in full: with the prefix Test, TestBuffer switches off the fired lists,
    // while a bare Buffer changes nothing.
    for (const std::string& name : norecord)
        for (int b = 0; b < RecordedBufferCount; ++b)
            if (name == BufferName(prefix, b)) mask[b] = false;
    return mask;
}

void UpdateBuffers(RecordingBuffers& buffers, std::size_t index, const xInput& input, const RecordingMask& mask)
{
    const std::size_t n = ni;
    if (mask[RecFired]) {
        std::vector<unsigned>& fired = buffers.buffer.emplace_back();
        // Scanning zi gives ascending neuron order, whatever order the populations fired in.
        for (std::size_t i = 0; i < n; ++i)
            if (zi[i]) fired.push_back(static_cast<unsigned>(i));
    }
    if (mask[RecDriven]) {
        std::vector<unsigned>& driven = buffers.extBuffer.emplace_back();
        // A negative count cast to an unsigned size would ask for an enormous reservation.
        driven.reserve(static_cast<std::size_t>(std::max<std::int64_t>(input.numDriven, 0)));
        for (std::size_t i = 0; i < n; ++i)
            if (input.isDriven[i]) driven.push_back(static_cast<unsigned>(i));
    }
    if (mask[RecBusLines]) {
        std::vector<float>& bus = buffers.busLines.emplace_back(n);
        for (std::size_t i = 0; i < n; ++i) bus[i] = sumwz[i] - sumwz_inhsub[i];
    }
    if (mask[RecIntBusLines]) buffers.intBusLines.emplace_back(somaExc.begin(), somaExc.begin() + n);
    if (mask[RecKWeights]) {
        std::vector<float>& k = buffers.kWeights.emplace_back(n, 0.0f);
        for (const Population& p : Population::Member) {
            // The first test guards front() on an empty list, the second keeps n - p.firstNeuron
            // from wrapping; the neurons skipped stay 0.
            if (p.fbInterneurons.empty() || p.firstNeuron >= n) continue;
            const std::vector<float>& w = p.fbInterneurons.front().weights;
            // With n = 10, firstNeuron = 6 and 8 weights, only 4 are copied, up to the end of the
            // row.
            const std::size_t count = std::min(w.size(), n - p.firstNeuron);
            std::copy_n(w.begin(), count, k.begin() + p.firstNeuron);
        }
    }
    if (mask[RecInhibitions]) buffers.inhibitions.emplace_back(Inhibition.begin(), Inhibition.begin() + n);
    if (mask[RecFBInternrnExc]) {
        std::vector<float>& row = buffers.fbInternrnExc.emplace_back();
        row.reserve(Population::Member.size());
        for (const Population& p : Population::Member) row.push_back(p.getFeedbackInhibition());
    }
    if (mask[RecFFInternrnExc]) {
        std::vector<float>& row = buffers.ffInternrnExc.emplace_back();
        row.reserve(Population::Member.size());
        for (const Population& p : Population::Member) row.push_back(p.getFeedforwardInhibition());
    }
    // Written by index and not appended, so activity must already be longer than index, as must
    // thresholds below. Five firings among 100 neurons give 0.05.
    if (mask[RecActivity])
        buffers.activity[index] = static_cast<float>(Fired[0].size()) / static_cast<float>(ni);
    if (mask[RecThresholds]) buffers.thresholds[index] = Threshold;
}

void StoreBuffers(const RecordingBuffers& buffers, const std::string& prefix, const RecordingMask& mask,
                  const Matrix& izhV, const Matrix& izhU, bool storeIzh)
{
    if (mask[RecFired]) SystemVar::insertSequence(BufferName(prefix, RecFired), buffers.buffer);
    if (mask[RecDriven]) SystemVar::insertSequence(BufferName(prefix, RecDriven), buffers.extBuffer);
    const Matrix* rows[] = {&buffers.busLines,    &buffers.intBusLines,   &buffers.kWeights,
                            &buffers.inhibitions, &buffers.fbInternrnExc, &buffers.ffInternrnExc};
    // The rows array must follow the order of the constants from RecBusLines to RecFFInternrnExc;
    // a buffer added between them has to go into both.
    for (int b = RecBusLines; b <= RecFFInternrnExc; ++b)
        if (mask[b]) SystemVar::insertData(BufferName(prefix, b), *rows[b - RecBusLines], MatData);
    // These two bypass the mask, so a name in norecord cannot switch them off.
    if (storeIzh) {
        SystemVar::insertData(prefix + "IzhV", izhV, MatData);
        SystemVar::insertData(prefix + "IzhU", izhU, MatData);
    }
    // Wrapped as a matrix of a single row, with the step index as its column.
    if (mask[RecActivity]) SystemVar::insertData(BufferName(prefix, RecActivity), Matrix{buffers.activity}, MatData);
    if (mask[RecThresholds])
        SystemVar::insertData(BufferName(prefix, RecThresholds), Matrix{buffers.thresholds}, MatData);
}
