// The out-of-memory handler and its reserve block.
#include "core/out_of_memory.h"

#include <cstddef>
#include <new>

#include "core/error_report.h"

namespace {

// Enough for the report's texts and the streams' buffers many times over.
constexpr std::size_t ReserveSize = 256 * 1024;

char* reserve = nullptr;

[[noreturn]] void outOfMemory()
{
    delete[] reserve;
    reserve = nullptr;
    std::set_new_handler(nullptr);
    ErrorExit("Error: out of memory");
}

}  // namespace

void InstallOutOfMemoryHandler()
{
    if (!reserve) {
        reserve = new char[ReserveSize];
        // Touch every page, so the block is really held and not only promised.
        for (std::size_t i = 0; i < ReserveSize; i += 4096) reserve[i] = 1;
    }
    std::set_new_handler(outOfMemory);
}
