// The quenmere program in a process of its own, for the tests that need the real signal path.
// Its --trace file is a FIFO the test reads: the header line arrives when the program has
// started (before loading), a step line when a frame has been drawn, so the test knows where
// the show is without watching a clock.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace abuse {

// Starts the program with Arguments and the Environment entries ("NAME=value") added to this
// process's own, its stdout and stderr into LogPath; it is killed should the test process end
// first (its hang detector). Answers the child's process id, or -1.
pid_t SpawnProgram(const std::vector<std::string>& Arguments, const std::vector<std::string>& Environment,
                   const std::string& LogPath);

struct ProcessEnd {
    bool Exited = false; // ended through exit(), not killed by a signal
    int Code = -1;       // the exit code, or the signal that killed it
};

class ProgramProcess {
public:
    // Runs the program with Arguments (the --trace option is added) and Environment entries
    // ("NAME=value") added to this process's own. Output goes to a log in the test's folder.
    ProgramProcess(const std::vector<std::string>& Arguments,
                   const std::vector<std::string>& Environment = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Reads the trace's next line; false at its end (the program has closed it or ended).
    bool NextTraceLine(std::string& Line);
    // The same, but gives up (false) when no line has come within Milliseconds of real time.
    bool NextTraceLineWithin(std::string& Line, int Milliseconds);
    void Signal(int Number) const;
    // Reads the rest of the trace and waits for the end of the process.
    ProcessEnd Wait();

    int StepLines() const { return Steps; }
    std::string Log() const;
    const std::string& Folder() const { return Dir; }

private:
    std::string Dir;
    pid_t Pid = -1;
    int Trace = -1;
    std::string Pending;
    int Steps = 0;
    bool Ended = false;
    ProcessEnd End;
};

// A folder of its own for a test, removed with the object.
std::string TestFolder(const std::string& Name);

} // namespace abuse
