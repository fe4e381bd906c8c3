// A library loaded at run time with one thread-local slot: every thread that touches it gets a
// dynamic TLS block of its own, allocated when it first asks (the way libLLVM's comes to the
// threads that draw through the software renderer).
#include <cstdint>

namespace {
thread_local void* Slot = nullptr;
}

// Where this thread's block starts: the slot is the block's only variable.
extern "C" void* quen_tls_slot() {
    return &Slot;
}
