/*
 * Tests a Win32 emulation that runs headless on a virtual clock. It covers window sizes, the
 * posted-message queue and WM_QUIT, painting, keyboard state, the clock and invalid handles. SetUp
 * picks the headless display and the virtual clock, clears the recorded messages, and registers a
 * class whose procedure records each message it receives. TearDown shuts the layer down and
 * restores the real clock, so each test starts from no windows.
 */
#include "win32/Platform.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Messages in the order RecordingProc received them. It is shared by every test and cleared in
// SetUp.
std::vector<UINT> Seen;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Seen.push_back(message);
    // Exit code 7 becomes the wParam of the WM_QUIT that
    // MessagesArriveInOrderAndQuitEndsGetMessage checks.
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Win32Test : ::testing::Test {
    void SetUp() override {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        platform::SetClockMode(platform::ClockMode::Virtual);
        Seen.clear();
        WNDCLASSEXA windowClass;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "TestClass";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }
    void TearDown() override {
        platform::ShutdownWin32();
        platform::SetClockMode(platform::ClockMode::Real);
    }
    // AdjustWindowRectEx turns the wanted client size into the outer size for this style. The
    // class is registered as "TestClass" but looked up as "testclass", so the lookup must ignore
    // case.
    HWND Create(DWORD style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, int width = 200, int height = 100) {
        RECT rect{0, 0, width, height};
        AdjustWindowRectEx(&rect, style, FALSE, 0);
        return CreateWindowExA(0, "testclass", "Title", style, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                               nullptr, nullptr, nullptr, nullptr);
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) DispatchMessageA(&msg);
    }
};

TEST_F(Win32Test, TheClientAreaIsWhatAdjustWindowRectExWasGiven) {
    // A sizing frame, no frame at all, and a caption without a sizing frame. Each border must be
    // allowed for exactly.
    for (DWORD style : {WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_POPUP, WS_CAPTION | WS_SYSMENU}) {
        HWND window = Create(style, 321, 123);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, 321) << std::hex << style;
        EXPECT_EQ(client.bottom, 123) << std::hex << style;
    }
}

TEST_F(Win32Test, MessagesArriveInOrderAndQuitEndsGetMessage) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Seen.front(), WM_CREATE);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    EXPECT_EQ(Seen.back(), WM_PAINT);
    Seen.clear();

    PostMessageA(window, WM_USER + 1, 0, 0);
    PostMessageA(window, WM_USER + 2, 0, 0);
    PostMessageA(window, WM_CLOSE, 0, 0);
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue, so GetMessageA below still sees all three
    // messages.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u); // peeking leaves it queued
    std::vector<UINT> taken;
    // GetMessageA returns zero on WM_QUIT, so the quit message is left in msg and never added to
    // taken.
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        taken.push_back(msg.message);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(taken, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_CLOSE}));
    // Default processing of WM_CLOSE destroyed the window, which sent WM_DESTROY.
    EXPECT_EQ(Seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_CLOSE, 0, 0));
}

TEST_F(Win32Test, MessagesForADestroyedWindowAreDropped) {
    HWND window = Create();
    PostMessageA(window, WM_USER, 0, 0);
    DestroyWindow(window);
    Seen.clear();
    MSG msg;
    // The WM_USER message was dropped when the window died. Only the quit posted while handling
    // WM_DESTROY remains.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)); // only the quit message is left
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_TRUE(Seen.empty());
}

TEST_F(Win32Test, AWindowThatNeedsPaintingGetsWmPaintUntilValidated) {
    // Creating the window with WS_VISIBLE makes it need painting without any call to UpdateWindow.
    HWND window = Create(WS_CAPTION | WS_VISIBLE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(msg.hwnd, window);
    DispatchMessageA(&msg); // default processing validates
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32Test, KeyboardStateFollowsTheKeyMessagesTaken) {
    HWND window = Create();
    BYTE state[256];
    PostMessageA(window, WM_KEYDOWN, VK_SHIFT, 0);
    PostMessageA(window, WM_KEYDOWN, 'Q', 0);
    // Key state changes when a key message is taken from the queue, not when it is posted.
    GetKeyboardState(state);
    EXPECT_FALSE(state['Q'] & 0x80); // not taken yet
    Pump();
    GetKeyboardState(state);
    EXPECT_TRUE(state['Q'] & 0x80);
    EXPECT_TRUE(state[VK_SHIFT] & 0x80);
    PostMessageA(window, WM_KEYUP, 'Q', 0);
    Pump();
    GetKeyboardState(state);
    EXPECT_FALSE(state['Q'] & 0x80);
    // Bit 0x80 means the key is down and bit 0x01 flips on each press.
    EXPECT_TRUE(state['Q'] & 0x01); // toggled by one press
}

TEST_F(Win32Test, TheVirtualClockMovesOnlyWhenTold) {
    const DWORD start = timeGetTime();
    EXPECT_EQ(timeGetTime(), start);
    // On the virtual clock, Sleep advances time by its argument instead of waiting.
    Sleep(1000);
    EXPECT_EQ(timeGetTime(), start + 1000);
    platform::AdvanceClock(16);
    EXPECT_EQ(timeGetTime(), start + 1016);
    platform::SetVirtualTime(0xFFFFFFFFu);
    platform::AdvanceClock(2);
    // DWORD arithmetic wraps: 0xFFFFFFFF + 2 is 1.
    EXPECT_EQ(timeGetTime(), 1u);
}

TEST_F(Win32Test, UnknownClassesAndHandlesFailQuietly) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    const HWND bogus = reinterpret_cast<HWND>(0x12345);
    EXPECT_FALSE(IsWindow(bogus));
    EXPECT_FALSE(PostMessageA(bogus, WM_CLOSE, 0, 0));
    EXPECT_EQ(SendMessageA(bogus, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(bogus));
}

} // namespace
