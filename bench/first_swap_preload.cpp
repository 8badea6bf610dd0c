// Preloaded (LD_PRELOAD) into a window process by bench_startup: writes the CLOCK_MONOTONIC time
// of the first completed buffer swap, 8 bytes of nanoseconds, to the descriptor named by
// KESTREL_BENCH_SWAP_FD. This times the real program's first frame without touching the program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_reported{false};

void reportFirstSwap()
{
    if (g_reported.exchange(true))
        return;
    const char* fd = std::getenv("KESTREL_BENCH_SWAP_FD");
    if (!fd)
        return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const int64_t ns = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    if (::write(std::atoi(fd), &ns, sizeof ns) != sizeof ns)
        return;
}

} // namespace

extern "C" void glXSwapBuffers(void* display, unsigned long drawable)
{
    using Swap = void (*)(void*, unsigned long);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (next)
        next(display, drawable);
    reportFirstSwap();
}

extern "C" unsigned eglSwapBuffers(void* display, void* surface)
{
    using Swap = unsigned (*)(void*, void*);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    const unsigned ok = next ? next(display, surface) : 0;
    reportFirstSwap();
    return ok;
}
