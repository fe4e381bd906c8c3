#include "production/qmPart1.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"

// The scene is not built yet: part one shows a black picture until the music would hand over.
void PartOneUpdate(std::uint32_t) {}

void PartOneRender(std::uint32_t) { Engine->D3D->Clear(0xFF000000); }

void FreePartOne() {}
