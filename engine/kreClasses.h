// kreClasses: the base of the engine classes and the frame callback type.
#pragma once

#include <cstdint>
#include <string>

// Expected failures are not thrown: a constructor calls SetError and returns, and whoever
// created the object tests Success.
class TkreObject {
public:
    TkreObject() = default;
    virtual ~TkreObject() = default;
    TkreObject(const TkreObject&) = delete;
    TkreObject& operator=(const TkreObject&) = delete;

    void SetError(const std::string& Text) {
        Success = false;
        ErrorText = Text;
    }

    bool Success = true;
    std::string ErrorText;
};

// Update and render callbacks; the argument is the frame's elapsed time in milliseconds.
using TkreFrameProc = void (*)(std::uint32_t ElapsedMs);
