// No Direct3D, no device, no OpenGL 3.3, no display: the start-up stops with one message and a
// non-zero exit, after the shutdown has freed whatever was made.
#include "FaultProgram.h"

#include "d3d9/FaultInjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here for RunBinary, which copies the current environment into the child's.
extern char** environ;

#ifndef QUEN_PROGRAM
#define QUEN_PROGRAM "quenmere"
#endif

namespace faults {
namespace {

// One injected device fault and the text expected after "Error: ".
struct DeviceCase {
    const char* Name;
    void (*Inject)(d3d9test::Faults& Faults);
    const char* Error;
};

TEST(DeviceFault, ADeviceThatCannotBeMadeStopsTheStartUpWithTheErrorBox) {
    // Setting FailCreateDevice to 2 makes both creation attempts fail;
    // TheSecondAttemptRescuesAFirstThatFails shows that 1 leaves the second attempt to succeed.
    const DeviceCase cases[] = {
        {"no Direct3D", [](d3d9test::Faults& F) { F.FailDirect3DCreate = true; }, "D3D create error."},
        {"both attempts fail", [](d3d9test::Faults& F) { F.FailCreateDevice = 2; },
         "D3D device create error."},
    };
    const fs::path folder = FreshFolder("device");
    // With the archive and music present, only the injected fault can stop the start-up.
    fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
    fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared before injecting, so one case's faults do not carry into the next, and cleared
        // again after the run for the tests that follow.
        d3d9test::ClearFaults();
        c.Inject(d3d9test::CurrentFaults());
        // The program runs in this process, so faults set through CurrentFaults reach its Direct3D
        // layer.
        const TProgramRun run = RunProgram(folder);
        d3d9test::ClearFaults();
        EXPECT_EQ(run.ExitCode, 1);
        // The Error box's text, on stderr after the program's name like every other message.
        EXPECT_EQ(run.Errors, std::string(program_invocation_short_name) + ": Error: " + c.Error + "\n");
        EXPECT_TRUE(run.Frames.empty());
        // An empty Left means the shutdown freed everything the failed start-up had made.
        EXPECT_EQ(run.Left, "");
    }
    fs::remove_all(folder);
}

TEST(DeviceFault, TheSecondAttemptRescuesAFirstThatFails) {
    const fs::path folder = FreshFolder("device-second");
    fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
    fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
    d3d9test::ClearFaults();
    d3d9test::CurrentFaults().FailCreateDevice = 1;
    const TProgramRun run = RunProgram(folder);
    d3d9test::ClearFaults();
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Errors, "");
    // Default options cover 1000 ms at 5 fps, 200 ms a frame, so 1000 / 200 gives 5 frames.
    EXPECT_EQ(run.Frames.size(), 5u);
    EXPECT_EQ(run.Left, "");
    fs::remove_all(folder);
}

struct ChildRun {
    // Stays -1 when the spawn fails or the child ends other than by exiting, for example by a
    // signal.
    int ExitCode = -1;
    std::string Errors;
};

// The program as a process of its own, with these changes to the environment (an empty value
// removes the variable), started in Folder if one is given; stderr is kept.
ChildRun RunBinary(const std::vector<std::string>& Arguments,
                   const std::vector<std::pair<std::string, std::string>>& Env, const fs::path& ErrorsFile,
                   const fs::path& Folder = {}) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // Matching on "name=" drops DISPLAY=:0 for DISPLAY but keeps DISPLAY2=x.
        for (const auto& [name, value] : Env)
            replaced = replaced || entry.starts_with(name + "=");
        if (!replaced) environment.push_back(entry);
    }
    for (const auto& [name, value] : Env)
        if (!value.empty()) environment.push_back(name + "=" + value);
    std::vector<std::string> argv = {QUEN_PROGRAM};
    argv.insert(argv.end(), Arguments.begin(), Arguments.end());
    // These pointers point into argv and environment, which must not change until posix_spawn has
    // returned.
    std::vector<char*> argp, envp;
    for (std::string& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // fd 2 goes to ErrorsFile, truncated so it holds only this run's output; stdin reads /dev/null
    // so the child can never wait on terminal input.
    posix_spawn_file_actions_addopen(&actions, 2, ErrorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A non-portable extension; it makes relative arguments such as "EMPTY" or "keep.mp4" resolve
    // inside Folder.
    if (!Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, Folder.c_str());
    ChildRun run;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // On a failed spawn the caller gets exit code -1 and empty Errors, which fails every
    // expectation of exit code 1.
    if (spawned != 0) return run;
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
    const auto bytes = ReadBytes(ErrorsFile);
    run.Errors.assign(bytes.begin(), bytes.end());
    return run;
}

// The version override has to be in the environment when the process starts, so this test spawns
// the binary instead of running it in-process.
TEST(DeviceFault, WithoutOpenGL33TheStartUpStopsWithTheErrorBox) {
    const fs::path folder = FreshFolder("no-gl33");
    fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
    // The driver offers OpenGL 3.0 at most, as an old card does.
    const ChildRun run = RunBinary(
        {"--capture", (folder / "frames").string(), "--size", "64x48", "--fps", "5", "--data",
         folder.string()},
        {{"MESA_GL_VERSION_OVERRIDE", "3.0"}, {"MESA_GLSL_VERSION_OVERRIDE", "130"}}, folder / "errors.txt");
    EXPECT_EQ(run.ExitCode, 1);
    // Searched rather than compared whole, because the child prefixes its own program name.
    EXPECT_NE(run.Errors.find("Error: D3D create error.\n"), std::string::npos) << run.Errors;
    fs::remove_all(folder);
}

TEST(DeviceFault, WithoutADisplayTheProgramPointsToCaptureAndHeadless) {
    const fs::path folder = FreshFolder("no-display");
    const ChildRun run = RunBinary({"--no-setup", "--data", BuildData().string()},
                                   {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, folder / "errors.txt");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find("no display found"), std::string::npos) << run.Errors;
    EXPECT_NE(run.Errors.find("--capture"), std::string::npos) << run.Errors;
    EXPECT_NE(run.Errors.find("--headless"), std::string::npos) << run.Errors;
    fs::remove_all(folder);
}

// Without its archive the program stops before anything else: before the dialog, the trace or
// the capture's output, whose earlier contents stay. The message names the folders searched.
TEST(DataFault, AMissingArchiveIsToldBeforeAnythingIsOpenedNamingTheFoldersSearched) {
    const fs::path folder = FreshFolder("no-data");
    const fs::path empty = folder / "EMPTY";
    fs::create_directory(empty);
    // Earlier files with content; each case checks they are left unchanged and that no new file
    // appears.
    std::ofstream(folder / "keep.mp4") << "an earlier capture";
    std::ofstream(folder / "trace.csv") << "an earlier trace";
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        std::vector<std::string> Said;
    };
    // With QUEN_PROGRAM "bin/quenmere" this gives "bin/../share/quenmere", normalised to
    // "share/quenmere"; with a bare "quenmere" it gives "../share/quenmere".
    const std::string installed = (fs::path(QUEN_PROGRAM).parent_path() / "../share/quenmere").lexically_normal();
    // Each string in Said is looked for as a substring, so the third message is checked in three
    // pieces of the same line.
    const Case cases[] = {
        {"capture, --data without the archive",
         {"--capture", "keep.mp4", "--data", "EMPTY", "--trace", "trace.csv"},
         {"quenmere: Error: Quenmere.krr is not in the data folder EMPTY (--data)\n"}},
        {"headless, --data that is no folder",
         {"--headless", "--data", "NOWHERE"},
         {"quenmere: Error: the data folder NOWHERE (--data): No such file or directory\n"}},
        {"headless, neither here nor installed",
         {"--headless", "--trace", "trace.csv"},
         {"quenmere: Error: Quenmere.krr is neither in the current folder (" + folder.string() + ")",
          "nor in the installed data folder (" + installed + ")", "--data DIR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Passing folder as the working directory makes it the "current folder" that the third
        // case's message names.
        const ChildRun run = RunBinary(c.Arguments, {}, folder / "errors.txt", folder);
        EXPECT_EQ(run.ExitCode, 1);
        for (const std::string& said : c.Said)
            EXPECT_NE(run.Errors.find(said), std::string::npos) << run.Errors;
        // Exactly one newline: the whole failure is reported on a single line.
        EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << run.Errors;
        std::string kept, trace;
        std::getline(std::ifstream(folder / "keep.mp4"), kept);
        std::getline(std::ifstream(folder / "trace.csv"), trace);
        EXPECT_EQ(kept, "an earlier capture");
        EXPECT_EQ(trace, "an earlier trace");
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        // errors.txt is the test's own stderr file; no capture, trace or frame output was created.
        EXPECT_EQ(files, (std::vector<std::string>{"EMPTY", "errors.txt", "keep.mp4", "trace.csv"}));
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace faults
