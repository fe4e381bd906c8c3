#include "Logo.h"

#include "Pictures.h"

// The dialog shows the logo unstretched, so its letters keep their natural width.
std::vector<std::uint8_t> PaintLogo() { return ToRgb8(PaintTitle(LogoWidth, LogoHeight, 1.0f)); }
