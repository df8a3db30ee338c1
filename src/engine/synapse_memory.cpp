// Huge-page backing of the synapse arrays (Linux: madvise MADV_COLLAPSE).
#include "engine/synapse_memory.h"

#include <cstddef>
#include <cstdint>

#include "network/network_state.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__)
// MADV_COLLAPSE of <linux/mman.h> (Linux 6.1), which <sys/mman.h> of older
// C libraries does not name: collapse the range into huge pages now.
constexpr int MadviseCollapse = 25;
constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;

// The whole huge pages inside [data, data + bytes).
void collapse(const void* data, std::size_t bytes)
{
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + HugePage - 1) & ~(HugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(HugePage - 1);
    // A refusal (an older system, no huge page free) leaves the pages as they are.
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MadviseCollapse);
}
#endif

const void* doneRecords = nullptr;
const void* doneIndex = nullptr;

}  // namespace

void BackSynapsesByHugePages()
{
    const void* records = inMatrix.records.data();
    const void* index = outMatrix.index.data();
    if (records == doneRecords && index == doneIndex) return;
    doneRecords = records;
    doneIndex = index;
#if defined(__linux__)
    collapse(records, inMatrix.records.size() * sizeof(DendriticSynapse));
    collapse(inMatrix.groupOf.data(), inMatrix.groupOf.size() * sizeof(std::uint32_t));
    collapse(index, outMatrix.index.size() * sizeof(OutEntry));
#endif
}
