// Which OpenGL the current context speaks: desktop OpenGL 3.3 core (the native show) or
// OpenGL ES 3.0 (WebGL 2 on the web; natively with QUEN_GL=es3, for comparing). The context sets
// it when it is made current; the device asks it wherever the two differ.
#pragma once

namespace d3d9 {

enum class GlProfile { Desktop33, Es30 };

GlProfile CurrentGlProfile();
void SetCurrentGlProfile(GlProfile profile);
inline bool GlIsEs() {
    return CurrentGlProfile() == GlProfile::Es30;
}

// For what the device leaves out on OpenGL ES because the show does not need it: says so on
// stderr the first time, once per feature.
void WarnMissingOnEs(const char* feature);

} // namespace d3d9
