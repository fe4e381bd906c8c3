// kreResourceError: the texts of the reader's errors.
#include "resource/kreResourceError.h"

#include <cstring>

// The text is the file name and strerror's wording for the code, which Code keeps.
TkreFileError::TkreFileError(const std::string& FileName, int ErrorCode)
    : std::runtime_error(FileName + ": " + std::strerror(ErrorCode)), Code(ErrorCode) {}

// Reason takes the place of strerror's wording; Code still holds the errno value.
TkreFileError::TkreFileError(const std::string& FileName, int ErrorCode, const std::string& Reason)
    : std::runtime_error(FileName + ": " + Reason), Code(ErrorCode) {}
