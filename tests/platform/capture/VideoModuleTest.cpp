// The video module loaded by the first video file: a module that is missing or cannot be loaded
// fails the capture with its name and the reason, before anything is written.
#include "SinkTestSupport.h"

#include "capture/FrameSink.h"
#include "capture/VideoModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace capture;

namespace {

// Small 64 × 48 frames at 10 a second; the second test writes a picture of exactly this size, so
// width and height must stay in step with its WriteFrame call.
SinkSettings Settings() {
    SinkSettings settings;
    settings.Width = 64;
    settings.Height = 48;
    settings.Fps = 10;
    return settings;
}

// The build's own module again after each test.
struct VideoModuleTest : ::testing::Test {
    // Runs even when an assertion in the test body fails, so a folder with no module or a broken
    // one never carries over into the next test.
    void TearDown() override { SetVideoModuleFolder(QUEN_VIDEO_MODULE_BUILD_FOLDER); }
};

TEST_F(VideoModuleTest, OneThatCannotBeLoadedFailsTheCaptureNamingItAndTouchesNothing) {
    struct Case {
        const char* Kind;
        const char* Output;
        const char* ModuleBytes; // nullptr: no module at all
        const char* Reason;      // in the loader's reason
    };
    // The missing module is tried with both output extensions; the other two kinds take one
    // extension each.
    const Case cases[] = {
        {"missing", "show.mp4", nullptr, "No such file or directory"},
        {"missing", "show.mkv", nullptr, "No such file or directory"},
        {"not a library", "show.mp4", "not a shared library, only text", "file too short"},
        {"a broken library", "show.mkv",
         "\x7f"
         "ELF, then bytes no header has; long enough to be read as one ................",
         "ELF"},
    };
    // Each case gets a fresh folder and removes it at the end, so no case sees another's module or
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.Output);
        const fs::path folder = sinktest::Folder("module");
        const fs::path modules = folder / "modules";
        fs::create_directories(modules);
        // A case without bytes writes nothing, so the loader finds no file of that name in the
        // folder.
        if (c.ModuleBytes) sinktest::WriteText(modules / VideoModuleName, c.ModuleBytes);
        SetVideoModuleFolder(modules);
        const fs::path out = folder / c.Output;
        // An earlier capture already sits at the output path; it is compared byte for byte at the
        // end, which shows the failure comes before the output is opened or truncated.
        sinktest::WriteText(out, "an earlier capture");
        try {
            OpenFrameSink(out.string(), Settings());
            ADD_FAILURE() << "the capture opened without its module";
        } catch (const CaptureError& e) {
            // The message must start with the output path, then the full module path, then ": ";
            // the loader's own text after that is only searched for the case's Reason, so the rest
            // of its wording is not pinned.
            const std::string expected = out.string() + ": cannot load the video encoders' module " +
                                         (modules / VideoModuleName).string() + ": ";
            // substr(0, n) does not throw when the message is shorter than the prefix; it returns
            // the whole message, which then fails the comparison.
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(sinktest::ReadText(out), "an earlier capture");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Sorted because directory_iterator gives no order; the listing must be exactly the
        // modules folder and the output, so no partial or temporary file may be left beside it.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"modules", c.Output}));
        fs::remove_all(folder);
    }
}

TEST_F(VideoModuleTest, AFailedLoadIsTriedAgainByTheNextCapture) {
    const fs::path folder = sinktest::Folder("module-again");
    SetVideoModuleFolder(folder);
    // The loader is pointed at the test folder, where this test has written no module, so this
    // open must throw.
    EXPECT_THROW(OpenFrameSink((folder / "first.mkv").string(), Settings()), CaptureError);
    SetVideoModuleFolder(QUEN_VIDEO_MODULE_BUILD_FOLDER);
    // Same process, module folder restored: if the failed load were remembered, this open would
    // fail too.
    const auto sink = OpenFrameSink((folder / "second.mkv").string(), Settings());
    const std::vector<std::uint8_t> picture = sinktest::Flat(64, 48, 10, 20, 30);
    sink->WriteFrame(0, 64, 48, picture.data());
    sink->Close();
    EXPECT_GT(fs::file_size(folder / "second.mkv"), 0u);
    // The failed open must not leave an empty first.mkv behind.
    EXPECT_FALSE(fs::exists(folder / "first.mkv"));
    fs::remove_all(folder);
}

} // namespace
