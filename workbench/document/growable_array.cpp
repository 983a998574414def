#include "document/growable_array.h"

#include <sys/mman.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>

namespace growable_blocks {

namespace {

// From this size on a block is mapped on its own, in huge pages.
constexpr size_t LARGE = size_t(1) << 20;
constexpr size_t HUGE_PAGE = size_t(2) << 20;
// Large blocks given back are kept up to this much for the next ones of
// their size: Undo, Redo and a reread document free a structure's arrays
// and at once ask for the same sizes again, which then need no page of
// fresh memory.
constexpr size_t KEPT_BYTES = size_t(256) << 20;

size_t mappedBytes(size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }

struct KeptBlock {
    void* block;
    size_t size;  // mapped bytes
};

std::mutex keptMutex;
std::deque<KeptBlock> kept;  // the latest last
size_t keptBytes = 0;

void* map(size_t size) {
    // A mapping a huge page longer, trimmed to start on a huge page: the
    // system backs whole aligned huge pages only.
    void* mapped = ::mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<char*>(mapped);
    const size_t lead = (HUGE_PAGE - reinterpret_cast<uintptr_t>(start) % HUGE_PAGE) % HUGE_PAGE;
    if (lead > 0) ::munmap(start, lead);
    ::munmap(start + lead + size, HUGE_PAGE - lead);
    void* block = start + lead;
    ::madvise(block, size, MADV_HUGEPAGE);  // a hint: without huge pages the block works all the same
    return block;  // a fresh mapping is zero
}

// A kept block of exactly this size, or null.
void* takeKept(size_t size) {
    std::lock_guard<std::mutex> lock(keptMutex);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (it->size == size) {
            void* block = it->block;
            keptBytes -= size;
            kept.erase(std::next(it).base());
            return block;
        }
    return nullptr;
}

}  // namespace

void* allocate(size_t bytes, bool zeroed) {
    if (bytes == 0) bytes = 1;
    if (bytes < LARGE) {
        void* block = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    const size_t size = mappedBytes(bytes);
    if (void* block = takeKept(size)) {
        if (zeroed) std::memset(block, 0, bytes);
        return block;
    }
    return map(size);
}

void release(void* block, size_t bytes) noexcept {
    if (bytes == 0) bytes = 1;
    if (bytes < LARGE) {
        std::free(block);
        return;
    }
    const size_t size = mappedBytes(bytes);
    std::lock_guard<std::mutex> lock(keptMutex);
    kept.push_back({block, size});
    keptBytes += size;
    while (keptBytes > KEPT_BYTES) {
        ::munmap(kept.front().block, kept.front().size);
        keptBytes -= kept.front().size;
        kept.pop_front();
    }
}

}  // namespace growable_blocks
