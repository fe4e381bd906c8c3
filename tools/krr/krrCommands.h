// krr: the command-line tool for resource archives: pack, list, extract.
#pragma once

#include <ostream>
#include <span>
#include <stdexcept>
#include <string>

// Exit codes of the tool.
inline constexpr int KrrSuccess = 0;
inline constexpr int KrrFailure = 1; // a file, an archive or an entry could not be handled
inline constexpr int KrrUsage = 2;   // the command line itself is wrong

// Runs one command line (without the program name), writing results to Out and messages to Err;
// returns the exit code.
int RunKrr(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err);

// A command line the tool cannot make sense of; answered with the exit code KrrUsage.
class TKrrUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The commands, each given the arguments after its own name. They return the exit code and
// raise for failures that end the whole command.
int KrrPack(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err);
int KrrList(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err);
int KrrExtract(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err);

extern const char* const KrrUsageText;
