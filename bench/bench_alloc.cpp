// Every allocation of the benchmark starts on a 64-byte boundary, as frame
// buffers from video and camera allocators do. Without this the frames of
// different implementations would start at whatever offset the allocator
// happened to give (16 bytes past a page, or anywhere on the heap), and the
// comparison would depend on that luck as much as on the code.
#include <cstdlib>
#include <new>

namespace {
void* alignedNew(std::size_t n) {
    void* p = nullptr;
    if (posix_memalign(&p, 64, n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) { return alignedNew(n); }
void* operator new[](std::size_t n) { return alignedNew(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
