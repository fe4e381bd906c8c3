// The sanitizer build's options against dynamic TLS blocks of threads alive at exit. What is
// checked happens after the test body: LeakSanitizer's check at the program's exit, which fails
// the test (non-zero exit, "Tracer caught signal 11") when the options let its tracer misread a
// block.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <thread>
#include <utility>

namespace {

using SlotFunction = void* (*)();

SlotFunction LoadModule() {
    void* module = dlopen(QUEN_DYNAMIC_TLS_MODULE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    return module ? reinterpret_cast<SlotFunction>(dlsym(module, "quen_tls_slot")) : nullptr;
}

// Starts a thread that touches the module's slot and tells where its block starts. A thread whose
// block satisfies keep stays alive (blocked) until the program exits; the others end at once.
template <typename Keep>
std::uintptr_t BlockOfAThread(SlotFunction slotOf, Keep keep) {
    std::promise<std::uintptr_t> where;
    std::future<std::uintptr_t> answer = where.get_future();
    std::promise<bool> verdict;
    std::future<bool> stays = verdict.get_future();
    // The thread owns its ends of both: a kept one outlives this function.
    std::thread thread([where = std::move(where), stays = std::move(stays), slotOf]() mutable {
        where.set_value(reinterpret_cast<std::uintptr_t>(slotOf()));
        if (!stays.get()) return;
        for (;;)
            pause(); // until the program exits
    });
    const std::uintptr_t block = answer.get();
    const bool stay = keep(block);
    verdict.set_value(stay);
    if (stay)
        thread.detach();
    else
        thread.join();
    return block;
}

// A block 16 bytes into a page is where the old __tls_get_addr heuristic reads a glibc 2.19
// header (start and size) from the allocator's chunk header in front of it.
bool StartsAfterAnOldHeader(std::uintptr_t block) {
    return block % 4096 == 16;
}

TEST(DynamicTls, AThreadAliveAtExitWithABlock16BytesIntoAPageEndsCleanly) {
    const SlotFunction slotOf = LoadModule();
    ASSERT_NE(slotOf, nullptr);
    bool found = false;
    // Blocks come from the allocator's next chunks; one in every few hundred starts a page.
    for (int i = 0; i < 20000 && !found; ++i)
        found = StartsAfterAnOldHeader(BlockOfAThread(slotOf, StartsAfterAnOldHeader));
    EXPECT_TRUE(found) << "no thread's block started 16 bytes into a page";
}

} // namespace
