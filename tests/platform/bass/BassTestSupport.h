// The device-less library on the virtual clock, with a fresh folder of sound files.
#pragma once

#include "SoundFiles.h"

#include "bass/BassPlatform.h"
#include "bass/bass.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

// Each test starts on the virtual clock with device-less output, no sound sink, zeroed call counts
// and a folder of its own named after the test.
class VirtualAudio : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClockMode(platform::ClockMode::Virtual);
        platform::SetAudioOutput(platform::AudioOutput::Deviceless);
        platform::SetSoundSink(nullptr);
        platform::ResetBassCallCounts();
        Folder = soundfiles::TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The library is freed before the folder is removed, so no stream still holds a file in it.
    void TearDown() override {
        BASS_Free();
        platform::SetSoundSink(nullptr);
        std::filesystem::remove_all(Folder);
    }

    std::string Path(const std::string& name) const { return (Folder / name).string(); }

    std::filesystem::path Folder;
};
