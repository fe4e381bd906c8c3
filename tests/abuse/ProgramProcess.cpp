/*
 * Runs the program as a child process in a fresh temporary folder, with its output in a log file
 * there and its --trace pointed at a FIFO the test reads line by line. The constructor spawns the
 * child and opens the FIFO. NextTraceLine keeps partial reads in Pending. Wait drains the FIFO
 * before reaping the child and caches the result in End, so later calls answer at once. The
 * destructor kills and reaps a child never waited for, then removes the folder.
 */
#include "ProgramProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef QUEN_PROGRAM
#define QUEN_PROGRAM "quenmere"
#endif

namespace abuse {

std::string TestFolder(const std::string& Name) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("quen-abuse-" + Name + "-" + std::to_string(getpid()));
    // The process id in the name keeps parallel test processes apart, and remove_all clears a
    // folder left by an earlier process with the same id.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

pid_t SpawnProgram(const std::vector<std::string>& Arguments, const std::vector<std::string>& Environment,
                   const std::string& LogPath) {
    std::vector<std::string> argv{QUEN_PROGRAM};
    argv.insert(argv.end(), Arguments.begin(), Arguments.end());
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Runs only in the child: the kernel sends it SIGKILL when the parent dies, so an alarm that
    // kills a hung test takes the program with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = open(LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    // putenv stores these pointers, not copies, and nothing in the child frees the vector before
    // execv.
    for (const std::string& entry : Environment)
        putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> pointers;
    for (const std::string& a : argv)
        pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    // 127 is the shell's code for a program that could not be run; _exit skips the atexit handlers
    // and stdio buffers copied from the parent.
    _exit(127);
}

ProgramProcess::ProgramProcess(const std::vector<std::string>& Arguments,
                               const std::vector<std::string>& Environment)
    : Dir(TestFolder("program")) {
    const std::string fifo = Dir + "/trace";
    if (mkfifo(fifo.c_str(), 0600) != 0) return;
    std::vector<std::string> arguments = Arguments;
    arguments.push_back("--trace");
    arguments.push_back(fifo);
    Pid = SpawnProgram(arguments, Environment, Dir + "/log");
    if (Pid < 0) return;
    // Blocks until the program opens its trace: right after reading its command line.
    Trace = open(fifo.c_str(), O_RDONLY);
}

ProgramProcess::~ProgramProcess() {
    if (Pid > 0 && !Ended) {
        kill(Pid, SIGKILL);
        Wait();
    }
    if (Trace >= 0) close(Trace);
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
}

bool ProgramProcess::NextTraceLine(std::string& Line) {
    if (Trace < 0) return false;
    for (;;) {
        if (const auto end = Pending.find('\n'); end != std::string::npos) {
            Line = Pending.substr(0, end);
            Pending.erase(0, end + 1);
            // The header line starts with "part," and is not counted, so StepLines counts only
            // frame lines.
            if (!Line.starts_with("part,")) ++Steps;
            return true;
        }
        char buffer[512];
        const ssize_t n = read(Trace, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means every writer has closed the FIFO.
        if (n <= 0) return false;
        Pending.append(buffer, static_cast<std::size_t>(n));
    }
}

bool ProgramProcess::NextTraceLineWithin(std::string& Line, int Milliseconds) {
    if (Trace < 0) return false;
    // A line already buffered needs no poll; a timeout or a poll error gives false without
    // reading.
    if (Pending.find('\n') == std::string::npos) {
        pollfd ready{Trace, POLLIN, 0};
        int n = 0;
        while ((n = poll(&ready, 1, Milliseconds)) < 0 && errno == EINTR) {
        }
        if (n <= 0) return false;
    }
    return NextTraceLine(Line);
}

void ProgramProcess::Signal(int Number) const {
    if (Pid > 0) kill(Pid, Number);
}

ProcessEnd ProgramProcess::Wait() {
    if (Ended || Pid <= 0) return End;
    // The trace must be drained to its end: a full FIFO would hold the program up.
    std::string line;
    while (NextTraceLine(line)) {
    }
    int status = 0;
    while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
    Ended = true;
    End.Exited = WIFEXITED(status);
    // For example, a child killed by SIGKILL gives Exited false and Code 9.
    End.Code = End.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return End;
}

std::string ProgramProcess::Log() const {
    std::ifstream in(Dir + "/log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace abuse
