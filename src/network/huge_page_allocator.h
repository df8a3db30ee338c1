// An allocator for the large arrays that the time step reads at random (the
// synapse records and the outgoing index): blocks of 2 MB or more are mapped
// on 2 MB boundaries and their whole 2 MB parts marked for huge-page backing
// before anything is written to them, so the first touch already gives 2 MB
// pages and no later collapse is needed; the part past the last whole 2 MB
// keeps ordinary pages, so that a block takes no more memory than its size
// rounded to 4 KB. With 4 KB pages most random reads over a large network
// also miss the address-translation cache, which costs about as much as the
// memory access itself. Smaller blocks, and systems without mmap/madvise,
// use the ordinary operator new. Also the sparse zero arrays that hold the
// traces of synapses that left their group.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

// Storage of `bytes` bytes, aligned for any fundamental type. When it runs
// out of memory it calls the installed new handler as operator new does, and
// throws std::bad_alloc when there is none.
void* AllocateHugePageBacked(std::size_t bytes);
// Releases a block of AllocateHugePageBacked; `bytes` is the size it was
// allocated with.
void ReleaseHugePageBacked(void* block, std::size_t bytes) noexcept;
// Blocks of at least this size are mapped on huge-page boundaries.
inline constexpr std::size_t HugePageSize = std::size_t{2} << 20;

// Storage of `bytes` zero bytes in ordinary pages; a large block is a fresh
// mapping whose pages take memory only when first written. Out of memory as
// AllocateHugePageBacked.
void* AllocateZeroMapped(std::size_t bytes);
// Takes every page of a block of AllocateZeroMapped now (pages already
// written keep their contents), after marking its whole 2 MB parts for
// huge-page backing and the rest for ordinary pages. Where the system gives
// huge pages, a whole part of which no page was written before becomes one
// huge page; a part already written to has 4 KB pages, and its other pages
// are taken as 4 KB pages too.
// When the system cannot give the pages, it calls the installed new handler
// as operator new does, and throws std::bad_alloc when there is none.
void CommitZeroMapped(void* block, std::size_t bytes);
// Releases a block of AllocateZeroMapped of `bytes` bytes.
void ReleaseZeroMapped(void* block, std::size_t bytes) noexcept;

template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(AllocateHugePageBacked(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { ReleaseHugePageBacked(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A std::vector whose large storage is backed by huge pages.
template <class T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;

// A fixed number of elements that start as all-zero bytes, for large arrays
// of which perhaps few elements are ever written. It starts sparse: a large
// one is a fresh mapping of ordinary pages, each taking memory only when
// first written (reading an untouched page takes none), so a few elements
// written at random cost a few 4 KB pages. commit() makes it dense when most
// elements will be written: every page is taken at once, so that no later
// write meets a fresh page. Where the system gives huge pages, each whole
// 2 MB part that nothing was written to while sparse becomes one huge page,
// over which random reads keep their translations cached. A part that was
// written to while sparse already has 4 KB pages (faulted in before the
// huge-page advice), and its untouched pages are taken as 4 KB pages too:
// only the kernel's background collapse, where it runs, may make it one huge
// page later. The part past the last whole 2 MB keeps 4 KB pages.
template <class T>
class SparseZeroArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are made of zero bytes");

public:
    SparseZeroArray() = default;
    SparseZeroArray(const SparseZeroArray&) = delete;
    SparseZeroArray& operator=(const SparseZeroArray&) = delete;
    ~SparseZeroArray() { reset(0); }

    // n zero elements (0: none), sparse; the old ones are released.
    void reset(std::size_t n)
    {
        if (data_) ReleaseZeroMapped(data_, size_ * sizeof(T));
        data_ = nullptr;
        size_ = 0;
        committed_ = false;
        if (n == 0) return;
        data_ = static_cast<T*>(AllocateZeroMapped(n * sizeof(T)));
        size_ = n;
    }
    // Takes the memory of every element now, keeping their values.
    void commit()
    {
        if (committed_ || !data_) return;
        CommitZeroMapped(data_, size_ * sizeof(T));
        committed_ = true;
    }
    bool committed() const { return committed_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    bool committed_ = false;
};
