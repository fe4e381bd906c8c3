// kreResourceError: the errors the archive reader raises instead of returning False.
#pragma once

#include <stdexcept>
#include <string>

// The archive file cannot be opened or read. The text names the file and the system's reason,
// "Quenmere.krr: No such file or directory", ready for the start-up's error box.
class TkreFileError : public std::runtime_error {
public:
    TkreFileError(const std::string& FileName, int ErrorCode);
    // For a reason the system's text would not name well ("not a regular file").
    TkreFileError(const std::string& FileName, int ErrorCode, const std::string& Reason);
    int Code; // the errno value behind the text
};

// A compressed entry whose zlib stream is corrupt. The text says which entry of which file.
class TkreInflateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
