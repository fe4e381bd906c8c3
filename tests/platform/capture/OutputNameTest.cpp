// What a capture does to the name it writes: links, modes, hard links, pipes and devices,
// temporaries of killed captures, and a folder whose file cannot be replaced.
#include "MediaProbe.h"
#include "SinkTestSupport.h"

#include "capture/FrameSink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace capture;

namespace {

constexpr int Width = 64;
constexpr int Height = 48;
constexpr int Frames = 3;

// A 64×48 capture at 10 frames a second; given a list, the sink's notices are appended to it.
SinkSettings Settings(std::vector<std::string>* Notices = nullptr) {
    SinkSettings settings;
    settings.Width = Width;
    settings.Height = Height;
    settings.Fps = 10;
    if (Notices) settings.Notice = [Notices](const std::string& Text) { Notices->push_back(Text); };
    return settings;
}

// Three frames, each a flat-colour picture followed by 4410 sound frames; Ramp's second argument
// moves on by 4410 each time.
void WriteFrames(FrameSink& Sink) {
    for (int k = 0; k < Frames; ++k) {
        const std::vector<std::uint8_t> picture = sinktest::Flat(Width, Height, 40, 80, 120);
        Sink.WriteFrame(k, Width, Height, picture.data());
        const std::vector<std::int16_t> sound = sinktest::Ramp(4410, k * 4410);
        Sink.WriteSound(sound.data(), 4410);
    }
}

// Opens, writes and closes one capture; an error from Close is not caught here.
void Capture(const fs::path& Out, std::vector<std::string>* Notices = nullptr) {
    const auto sink = OpenFrameSink(Out.string(), Settings(Notices));
    WriteFrames(*sink);
    sink->Close();
}

// A capture is accepted when it holds one video stream with a packet per frame, plus one sound
// stream.
void ExpectCapture(const fs::path& Path) {
    const probe::MediaInfo info = probe::Probe(Path);
    ASSERT_TRUE(info.Opened) << Path << ": " << info.Error;
    ASSERT_EQ(info.Video.size(), 1u);
    EXPECT_EQ(info.Video[0].Packets, Frames);
    EXPECT_EQ(info.Sound.size(), 1u);
}

// Names are sorted so comparisons do not depend on directory order.
std::vector<std::string> Names(const fs::path& Folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatOf(const fs::path& Path) {
    struct stat status {};
    // EXPECT rather than ASSERT, so a failed stat records a failure and returns a zeroed struct.
    EXPECT_EQ(::stat(Path.c_str(), &status), 0) << Path;
    return status;
}

// The number of a process that has ended: a child that exited and was reaped.
pid_t EndedProcess() {
    const pid_t child = fork();
    // The child exits at once, and waitpid reaps it, so its number names no running process.
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(CaptureOutput, ALinkStaysALinkAndWhatItLeadsToGetsTheCapture) {
    const fs::path folder = sinktest::Folder("links");
    fs::create_directories(folder / "real");
    sinktest::WriteText(folder / "real" / "show.mkv", "an earlier capture");
    struct Case {
        const char* Link;
        fs::path To; // as the link holds it
        fs::path Final;
    };
    // The cases run in order in one folder: chain.mkv reaches show.mkv through link.mkv after the
    // first case has already captured into it.
    const Case cases[] = {
        {"link.mkv", "real/show.mkv", folder / "real" / "show.mkv"},                // to a file
        {"dangling.mkv", "real/new.mkv", folder / "real" / "new.mkv"},              // to nothing yet
        {"chain.mkv", "link.mkv", folder / "real" / "show.mkv"},                    // to a link
        {"absolute.mkv", folder / "real" / "abs.mkv", folder / "real" / "abs.mkv"}, // absolute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Link);
        fs::create_symlink(c.To, folder / c.Link);
        Capture(folder / c.Link);
        // symlink_status does not follow the link, so this checks that the name itself is still a
        // link.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / c.Link)));
        EXPECT_EQ(fs::read_symlink(folder / c.Link), c.To);
        ExpectCapture(c.Final);
    }
    // Only the four links and the real folder remain: no temporary is left beside them, and each
    // capture went to the link's target.
    EXPECT_EQ(Names(folder),
              (std::vector<std::string>{"absolute.mkv", "chain.mkv", "dangling.mkv", "link.mkv", "real"}));
    EXPECT_EQ(Names(folder / "real"), (std::vector<std::string>{"abs.mkv", "new.mkv", "show.mkv"}));
}

TEST(CaptureOutput, TheFileKeepsItsModeAndOwnerAndANewOneGetsTheUsualMode) {
    const fs::path folder = sinktest::Folder("mode");
    for (const mode_t mode : {0600, 0640, 0755}) {
        SCOPED_TRACE(mode);
        const fs::path out = folder / ("show-" + std::to_string(mode) + ".mkv");
        sinktest::WriteText(out, "an earlier capture");
        ASSERT_EQ(::chmod(out.c_str(), mode), 0);
        Capture(out);
        ExpectCapture(out);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(StatOf(out).st_mode & 07777, mode);
    }
    // Another owner and group are kept where the process may set them (root may).
    if (::geteuid() == 0) {
        const fs::path out = folder / "owned.mkv";
        sinktest::WriteText(out, "an earlier capture");
        ASSERT_EQ(::chown(out.c_str(), 4321, 4322), 0);
        Capture(out);
        EXPECT_EQ(StatOf(out).st_uid, 4321u);
        EXPECT_EQ(StatOf(out).st_gid, 4322u);
    }
    // umask has no read-only form, so it is set to 0 to read it and then restored.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    Capture(folder / "new.mkv");
    // With a mask of 022, a new file is expected at 0644.
    EXPECT_EQ(StatOf(folder / "new.mkv").st_mode & 07777, 0666 & ~mask);
}

TEST(CaptureOutput, EveryHardLinkOfTheFileShowsTheNewCapture) {
    const fs::path folder = sinktest::Folder("hardlinks");
    sinktest::WriteText(folder / "show.mkv", "an earlier capture");
    fs::create_hard_link(folder / "show.mkv", folder / "other-name.mkv");
    // The inode stays the same only if the file is rewritten in place; a new file renamed over
    // show.mkv would leave other-name.mkv holding the old contents.
    const ino_t inode = StatOf(folder / "show.mkv").st_ino;
    Capture(folder / "show.mkv");
    ExpectCapture(folder / "show.mkv");
    EXPECT_EQ(StatOf(folder / "show.mkv").st_ino, inode);
    EXPECT_EQ(StatOf(folder / "other-name.mkv").st_ino, inode);
    EXPECT_EQ(StatOf(folder / "show.mkv").st_nlink, 2u);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"other-name.mkv", "show.mkv"}));
}

TEST(CaptureOutput, APipeIsWrittenAsItIsAndItsReaderGetsAPlayableVideo) {
    const fs::path folder = sinktest::Folder("pipe");
    const fs::path pipe = folder / "live.mkv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader is there before the capture opens the pipe, so that opening it does not wait;
    // it reads once the capture has it open for writing (before, a read would find the end).
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::unique_ptr<FrameSink> sink = OpenFrameSink(pipe.string(), Settings());
    // Clearing O_NONBLOCK makes reads wait for data and return 0 only once every writer has
    // closed.
    ASSERT_EQ(::fcntl(fd, F_SETFL, 0), 0);
    std::vector<char> received;
    std::thread reader([&] {
        char buffer[4096];
        // Reads until end of file or an error.
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.insert(received.end(), buffer, buffer + got);
    });
    std::string error;
    // The error is caught rather than asserted so the reader thread is always joined; destroying a
    // joinable std::thread calls std::terminate.
    try {
        WriteFrames(*sink);
        sink->Close();
    } catch (const CaptureError& e) {
        error = e.what();
    }
    sink.reset(); // the pipe's end: the reader is done
    reader.join();
    ::close(fd);
    ASSERT_EQ(error, "");
    struct stat status {};
    ASSERT_EQ(::lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"live.mkv"})); // no temporary, nothing beside it
    const fs::path copy = folder / "received.mkv";
    // The bytes the reader received are saved as a file so they can be probed like any capture.
    sinktest::WriteText(copy, std::string(received.begin(), received.end()));
    ExpectCapture(copy);
    // A reader of the pipe decodes all three pictures.
    EXPECT_EQ(probe::DecodePictures(copy).size(), static_cast<std::size_t>(Frames));
}

TEST(CaptureOutput, ADeviceIsWrittenAsItIsThroughALinkNamingTheContainer) {
    const fs::path folder = sinktest::Folder("device");
    // The link's name gives the container while its target is a device.
    fs::create_symlink("/dev/null", folder / "null.mkv");
    Capture(folder / "null.mkv");
    EXPECT_EQ(fs::read_symlink(folder / "null.mkv"), "/dev/null");
    struct stat status {};
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    // /dev/null must still be a character device, not replaced by a regular file.
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"null.mkv"}));
}

TEST(CaptureOutput, AnMp4OrAFolderToAPipeIsRefusedAtOpening) {
    const fs::path folder = sinktest::Folder("pipe-refused");
    for (const char* name : {"live.mp4", "frames"}) {
        SCOPED_TRACE(name);
        const fs::path pipe = folder / name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        try {
            // No reader: opening the pipe for writing would wait for one.
            OpenFrameSink(pipe.string(), Settings());
            FAIL() << "no error";
        } catch (const CaptureError& e) {
            const std::string text = e.what();
            // rfind at position 0 checks that the message starts with the path and a colon.
            EXPECT_EQ(text.rfind(pipe.string() + ": ", 0), 0u) << text;
            EXPECT_NE(text.find("pipe"), std::string::npos) << text;
            // The message must be a single line.
            EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        }
    }
}

TEST(CaptureOutput, TemporariesOfCapturesThatNoLongerRunAreRemovedSayingSo) {
    const fs::path folder = sinktest::Folder("leftovers");
    const pid_t ended = EndedProcess();
    const std::string gone = std::to_string(ended);
    // The first process runs as long as the system.
    const fs::path video = folder / (std::string(".show.mkv.") + gone + ".part");
    const fs::path kept = folder / ".show.mkv.1.part";
    // A folder capture's temporary is ".capture." + process id, inside the output folder.
    const fs::path frames = folder / "frames" / (std::string(".capture.") + gone);
    const fs::path keptFrames = folder / "frames" / ".capture.1";
    sinktest::WriteText(video, std::string(100000, 'x'));
    sinktest::WriteText(kept, "a capture still running");
    // This one belongs to a different output name, so it must be left alone.
    sinktest::WriteText(folder / ".other.mkv.1.part", "not this output's");
    fs::create_directories(frames);
    fs::create_directories(keptFrames);
    sinktest::WriteText(frames / "frame-000000.png", "a frame");

    std::vector<std::string> notices;
    Capture(folder / "show.mkv", &notices);
    // The second capture writes into the frames folder, which clears that folder's leftover.
    Capture(folder / "frames", &notices);
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(frames));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(keptFrames));
    EXPECT_TRUE(fs::exists(folder / ".other.mkv.1.part"));
    // One notice for each removed path, in capture order; the kept temporaries give none.
    EXPECT_EQ(notices,
              (std::vector<std::string>{
                  "removed " + video.string() + " left by an earlier capture that did not finish",
                  "removed " + frames.string() + " left by an earlier capture that did not finish"}));
}

TEST(CaptureOutput, AFolderCaptureThatCannotReplaceEveryFileReplacesNone) {
    const fs::path folder = sinktest::Folder("all-or-nothing");
    sinktest::WriteText(folder / "frame-000000.png", "earlier 0");
    // A folder sits where frame 1 must go, so that one frame cannot be replaced.
    fs::create_directory(folder / "frame-000001.png");
    sinktest::WriteText(folder / "frame-000002.png", "earlier 2");
    const std::vector<std::string> before = Names(folder);
    const auto sink = OpenFrameSink(folder.string(), Settings());
    WriteFrames(*sink);
    // Writing succeeds; the failure only shows at Close, when the frames are put in place.
    try {
        sink->Close();
        FAIL() << "no error";
    } catch (const CaptureError& e) {
        EXPECT_EQ(std::string(e.what()),
                  folder.string() + ": cannot put frame-000001.png in place: a folder has that name");
    }
    // No file was replaced and no temporary is left behind.
    EXPECT_EQ(Names(folder), before);
    EXPECT_EQ(sinktest::ReadText(folder / "frame-000000.png"), "earlier 0");
    EXPECT_EQ(sinktest::ReadText(folder / "frame-000002.png"), "earlier 2");
    // The blocking folder is still there and still empty.
    EXPECT_TRUE(fs::is_empty(folder / "frame-000001.png"));
}

TEST(CaptureOutput, KeptApartUnderAVisibleNameThatNothingHas) {
    const fs::path folder = sinktest::Folder("aside");
    sinktest::WriteText(folder / "show.mkv", "an earlier capture");
    // The user's file takes the first aside name, so the capture must choose another.
    sinktest::WriteText(folder / "show.failed.mkv", "a file of the user's");
    fs::create_directories(folder / "frames");
    sinktest::WriteText(folder / "frames" / "frame-000000.png", "an earlier frame");
    std::vector<std::string> aside;
    for (const char* name : {"show.mkv", "frames"}) {
        const auto sink = OpenFrameSink((folder / name).string(), Settings());
        WriteFrames(*sink);
        // KeepAside returns the path the capture was moved to.
        aside.push_back(sink->KeepAside());
    }
    // With show.failed.mkv taken, "-2" goes before the extension; frames has no extension, so
    // ".failed" is appended.
    EXPECT_EQ(aside, (std::vector<std::string>{(folder / "show.failed-2.mkv").string(),
                                               (folder / "frames.failed").string()}));
    EXPECT_EQ(sinktest::ReadText(folder / "show.mkv"), "an earlier capture");
    EXPECT_EQ(sinktest::ReadText(folder / "show.failed.mkv"), "a file of the user's");
    ExpectCapture(folder / "show.failed-2.mkv");
    // The original frames folder keeps only its earlier frame.
    EXPECT_EQ(Names(folder / "frames"), (std::vector<std::string>{"frame-000000.png"}));
    EXPECT_EQ(
        Names(folder / "frames.failed"),
        (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png", "sound.wav"}));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"frames", "frames.failed", "show.failed-2.mkv",
                                                       "show.failed.mkv", "show.mkv"}));
}
