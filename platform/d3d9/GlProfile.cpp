/*
 * Keeps the profile of the context last made current in one process-wide variable, which GlIsEs
 * reads; WarnMissingOnEs prints each feature's warning only once.
 */
#include "d3d9/GlProfile.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace d3d9 {
namespace {
GlProfile Profile = GlProfile::Desktop33;
}

GlProfile CurrentGlProfile() {
    return Profile;
}

void SetCurrentGlProfile(GlProfile profile) {
    Profile = profile;
}

void WarnMissingOnEs(const char* feature) {
    static std::mutex lock;
    static std::set<std::string> warned;
    const std::lock_guard<std::mutex> hold(lock);
    // insert fails for a feature already warned of, so a repeat returns silently; the lock guards
    // the shared set.
    if (!warned.insert(feature).second) return;
    std::fprintf(stderr, "Direct3D device: %s is not available on OpenGL ES 3.0; drawn without it\n",
                 feature);
}

} // namespace d3d9
