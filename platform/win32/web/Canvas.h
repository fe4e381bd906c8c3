// The page's side of the Win32 stand-in, for the other web back ends: a live window is the page's
// canvas, and the frame loop lets the browser run after each frame shown on it.
#pragma once

// What the shared files pass around as a live window's SDL_Window (Win32Internal.h, the Direct3D
// device's context) is, on the page, this record of the canvas.
struct SDL_Window {
    const char* Selector = "#canvas"; // as Emscripten's html5 calls name an element
};

namespace win32::page {

// The page's canvas: every live window is shown on it.
SDL_Window* Canvas();

// Called by the Direct3D context after a frame has been copied to the canvas. The browser shows
// it only once the program lets it run: here, until the next animation frame, whatever the swap
// interval (without vertical sync too, the browser shows no more than a frame a refresh); in the
// virtual clock's frame mode only every few frames, so the page stays responsive without slowing
// the frames.
void FramePresented(int swapInterval);

// The show held still, while the canvas has lost its drawing context (Direct3D's lost device):
// the page's clock stops (timeGetTime does not advance; Clock.cpp) and every listener is told,
// so that the sound pauses too; released, picture and music go on together from where they
// stood. Holding twice or releasing twice changes nothing.
void HoldShow(bool held);
bool ShowHeld();
// Called with true when the show is held and with false when it goes on; a listener added
// twice is kept once.
void WhenShowHeld(void (*listener)(bool held));

} // namespace win32::page
