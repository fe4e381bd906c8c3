// The library on a page's sound device, driven as the player drives it: the music is loaded and
// played, and every 100 ms of the page's clock the probe prints "t ms position level"; then the
// output is stopped and two more lines follow. Built by the web build only (platform/bass/web),
// run in headless Chromium by web-audio.test.mjs.
#include "bass/bass.h"
#include "win32/win32.h"

#include <cstdio>

int main(int argc, char** argv) {
    const char* music = argc > 1 ? argv[1] : "Quenmere.ogg";
    if (!BASS_Init(1, 44100, 0, nullptr, nullptr)) {
        std::puts("init failed");
        return 1;
    }
    BASS_Start();
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1000);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, music, 0, 0, BASS_SAMPLE_LOOP);
    if (stream == 0 || !BASS_ChannelPlay(stream, FALSE)) {
        std::puts("play failed");
        return 1;
    }
    std::printf("length %llu\n", static_cast<unsigned long long>(BASS_ChannelGetLength(stream)));
    const DWORD start = timeGetTime();
    for (int i = 0; i < 30; ++i) {
        Sleep(100);
        std::printf("t %u %llu %u\n", timeGetTime() - start,
                    static_cast<unsigned long long>(BASS_ChannelGetPosition(stream)),
                    BASS_ChannelGetLevel(stream));
    }
    BASS_Stop();
    for (int i = 0; i < 2; ++i) {
        Sleep(200);
        std::printf("stopped %u %llu %u\n", timeGetTime() - start,
                    static_cast<unsigned long long>(BASS_ChannelGetPosition(stream)),
                    BASS_ChannelGetLevel(stream));
    }
    BASS_StreamFree(stream);
    BASS_Free();
    std::puts("done");
    return 0;
}
