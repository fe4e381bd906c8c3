/*
 * Drives the engine's window procedure with posted messages and checks the state it keeps: the key
 * flags and keyboard state, the packed mouse input and its per-frame snapshot, the active flag on
 * activation and minimising, the cursor on WM_SETCURSOR, and the window's client size and caption
 * height. Each test builds its engine through the fixture's CreateEngine. Tests that need both
 * modes reset the engine and shut the Win32 layer down before creating the next engine.
 */
#include "EngineFixture.h"

namespace {

using WindowProcTest = EngineFixture;

// Posts the message to the engine's window, then pumps the queue until it is empty or a WM_PAINT
// comes up, so the message has passed through the window procedure before the checks that follow.
// Stopping at WM_PAINT keeps the loop finite, since an undispatched paint message is reported
// again for as long as the window stays invalid.
void Deliver(UINT Message, WPARAM WParam, LPARAM LParam) {
    PostMessageA(Engine->Window, Message, WParam, LParam);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_PAINT) {
        // TranslateMessage adds the WM_CHAR for a key-down, so the character message is dispatched
        // within the same pump.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST_F(WindowProcTest, KeyFlagsFollowTheirKeysAndOtherKeysOnlyTheKeyboardState) {
    CreateEngine();
    // Key code to flag index; the arrow keys and their numeric-pad twins 8, 2, 4 and 6 share a
    // flag, so each row is checked on its own with a key-up between rows.
    const std::pair<int, int> table[] = {
        {VK_SPACE, kfSpace},     {VK_CONTROL, kfCtrl},   {VK_SHIFT, kfShift},    {VK_ADD, kfNumPlus},
        {VK_SUBTRACT, kfNumMinus}, {VK_UP, kfUp},        {VK_NUMPAD8, kfUp},     {VK_DOWN, kfDown},
        {VK_NUMPAD2, kfDown},    {VK_LEFT, kfLeft},      {VK_NUMPAD4, kfLeft},   {VK_RIGHT, kfRight},
        {VK_NUMPAD6, kfRight},   {VK_NUMPAD9, kfNum9},   {VK_NUMPAD3, kfNum3},   {VK_NUMPAD1, kfNum1},
        {VK_NUMPAD7, kfNum7},
    };
    for (auto [key, flag] : table) {
        Deliver(WM_KEYDOWN, key, 0);
        EXPECT_TRUE(KeyFlags[flag]) << "key " << key;
        // Bit 0x80 of a KeyState entry marks the key as down, as in a GetKeyboardState array.
        EXPECT_TRUE(KeyState[key] & 0x80) << "key " << key;
        Deliver(WM_KEYUP, key, 0);
        EXPECT_FALSE(KeyFlags[flag]) << "key " << key;
        EXPECT_FALSE(KeyState[key] & 0x80) << "key " << key;
    }
    // A letter key has no flag: it may only set its KeyState bit and leave 'a' as the last
    // character, with every flag as it was.
    const auto flagsBefore = KeyFlags;
    Deliver(WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(KeyState['A'] & 0x80);
    EXPECT_EQ(KeyFlags, flagsBefore);
    EXPECT_EQ(LastCharacter(), 'a');
}

TEST_F(WindowProcTest, MouseMessagesArePackedAsWin32DoesAndCorrectedByTheBorderInAWindow) {
    CreateEngine();
    // The x of 0 comes back as minus the border width, so the procedure shifts window coordinates
    // by the border, while y comes back as 17 unchanged; the wParam bits set Left and Shift and
    // nothing else.
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(0, 17));
    EXPECT_EQ(MouseInput.X, -GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(MouseInput.Y, 17);
    EXPECT_TRUE(MouseInput.Left);
    EXPECT_TRUE(MouseInput.Shift);
    EXPECT_FALSE(MouseInput.Right);
    EXPECT_FALSE(MouseInput.Control);

    // The delta sits in the high word of wParam as a signed WORD, so -120 must come back negative.
    Deliver(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(MouseInput.Wheel, -120);
    Deliver(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(MouseInput.Wheel, 120);
    Deliver(WM_MOUSEMOVE, 0, 0); // the wheel value stays until the next wheel message
    EXPECT_EQ(MouseInput.Wheel, 120);

    // The frame snapshot: the previous frame's state moves to PrevMouseState.
    Engine->RenderFrame();
    // After one frame MouseState carries the 120 taken from MouseInput.
    EXPECT_EQ(MouseState.Wheel, 120);
    EXPECT_EQ(PrevMouseState.X, -1); // the engine's all-255 start
}

TEST_F(WindowProcTest, MinimiseStopsFramesInBothModesButDeactivationOnlyInFullScreen) {
    // Each pass builds a fresh engine. Deactivation clears AppActive only in full screen,
    // minimising clears it in both modes, and restoring sets it again.
    for (bool fullScreen : {false, true}) {
        CreateEngine(fullScreen);
        Deliver(WM_ACTIVATEAPP, FALSE, 0);
        EXPECT_EQ(AppActive, !fullScreen) << "full screen " << fullScreen;
        Deliver(WM_ACTIVATEAPP, TRUE, 0);
        EXPECT_TRUE(AppActive);
        Deliver(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_FALSE(AppActive);
        Deliver(WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_TRUE(AppActive);
        Engine.reset();
        platform::ShutdownWin32();
    }
}

TEST_F(WindowProcTest, AHiddenCursorStaysHiddenWhateverSetCursorAsks) {
    CreateEngine();
    // With the cursor visible, the procedure answers WM_SETCURSOR with 0.
    EXPECT_EQ(SendMessageA(Engine->Window, WM_SETCURSOR, 0, 0), 0);
    Engine->SetCursorVisible(false);
    EXPECT_FALSE(Engine->CursorVisible);
    // While CursorVisible is false, this arrow must not survive the next WM_SETCURSOR.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(SendMessageA(Engine->Window, WM_SETCURSOR, 0, 0), 0);
    EXPECT_EQ(SetCursor(nullptr), nullptr); // the procedure had hidden it again
}

TEST_F(WindowProcTest, TheWindowHasTheAskedClientSizeAndTitle) {
    CreateEngine();
    RECT client;
    ASSERT_TRUE(GetClientRect(Engine->Window, &client));
    // The windowed engine asks for 64 by 48, so that is the client area, and its caption height is
    // the system metric.
    EXPECT_EQ(client.right, 64);
    EXPECT_EQ(client.bottom, 48);
    EXPECT_EQ(Engine->CaptionHeight, GetSystemMetrics(SM_CYCAPTION));
    Engine.reset();
    platform::ShutdownWin32();
    // In full screen the client area spans the screen width and there is no caption.
    CreateEngine(true);
    ASSERT_TRUE(GetClientRect(Engine->Window, &client));
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(Engine->CaptionHeight, 0);
}

} // namespace
