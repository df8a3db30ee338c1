// Recording of a run: the mask of buffers to record, the per-step buffers
// that @Train and @Test fill (fired and driven neurons, bus lines, somatic
// excitation, interneuron weights, inhibitions, interneuron excitation,
// activity and threshold) and their storing under the commands' names.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "model/x_input.h"
#include "store/system_var.h"

// The recorded buffers in storing order; entry i of a mask switches buffer i.
enum RecordedBuffer {
    RecFired,
    RecDriven,
    RecBusLines,
    RecIntBusLines,
    RecKWeights,
    RecInhibitions,
    RecFBInternrnExc,
    RecFFInternrnExc,
    RecActivity,
    RecThresholds,
    RecordedBufferCount
};

using RecordingMask = std::array<bool, RecordedBufferCount>;

// The stored name of a buffer: prefix ("Training" or "Testing") + suffix.
std::string BufferName(const std::string& prefix, int buffer);

// Every buffer on, except those whose full name (with this prefix) is given
// in norecord; other names are ignored.
RecordingMask MakeRecordingMask(const std::vector<std::string>& norecord, const std::string& prefix);

// The buffers of one run. activity and thresholds hold one entry per step,
// sized by the command before the recorded steps; the others grow by one
// row per recorded step.
struct RecordingBuffers {
    UISeq buffer;        // neurons that fired, ascending
    UISeq extBuffer;     // neurons driven by the external input, ascending
    Matrix busLines;     // sumwz - sumwz_inhsub per neuron
    Matrix intBusLines;  // somaExc per neuron
    Matrix kWeights;     // first feedback interneuron's weights over its population
    Matrix inhibitions;  // Inhibition per neuron
    Matrix fbInternrnExc;  // feedback inhibition per population
    Matrix ffInternrnExc;  // feed-forward inhibition per population
    std::vector<float> activity;
    std::vector<float> thresholds;
};

// Records the step just made, taken after its firing and learning: appends
// to every masked-on buffer 0 to 7 and sets entry index of activity and
// thresholds when those are on. input is the step's external input.
void UpdateBuffers(RecordingBuffers& buffers, std::size_t index, const xInput& input, const RecordingMask& mask);

// Stores the masked-on buffers under prefix + suffix, in storing order; the
// Izhikevich rows (prefix + "IzhV", prefix + "IzhU") go between the
// feed-forward excitation and the activity when storeIzh is set. Activity
// and thresholds are stored as one-row matrices.
void StoreBuffers(const RecordingBuffers& buffers, const std::string& prefix, const RecordingMask& mask,
                  const Matrix& izhV, const Matrix& izhU, bool storeIzh);
