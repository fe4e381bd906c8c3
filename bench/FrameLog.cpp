/*
 * Writes one measuring run's facts and frames to a text log and reads them back. Each line starts
 * with a keyword (renderer, facts, frame or scale) and then holds its fields separated by spaces.
 * A scale line belongs to the frame line just before it: the reader attaches it to the last frame
 * read, so WriteLog must write it straight after its frame.
 */
#include "FrameLog.h"

#include <fstream>
#include <sstream>

namespace bench {

void WriteLog(const std::string& Path, const RunFacts& Facts, const std::vector<FrameRecord>& Frames) {
    std::ofstream out(Path);
    out << "renderer " << Facts.Renderer << '\n';
    // The bools go out as 0 and 1, with no boolalpha, which is the form ReadLog's plain extraction
    // reads back.
    out << "facts " << Facts.Shadows << ' ' << Facts.HiResTextures << ' ' << Facts.PostProcess << ' '
        << Facts.StencilShadows << ' ' << Facts.Frames << ' ' << Facts.ShowMs << ' ' << Facts.EndedByItself
        << ' ' << Facts.Seconds << ' ' << Facts.Bytes << ' ' << Facts.ExitCode << ' ' << Facts.ToMainNs << ' '
        << Facts.ToFirstFrameNs << '\n';
    for (const FrameRecord& frame : Frames) {
        out << "frame " << frame.Index << ' ' << static_cast<int>(frame.Shown) << ' ' << frame.WallNs << ' '
            << frame.ProcessCpuNs << ' ' << frame.ThreadCpuNs;
        for (const std::int64_t ns : frame.Zones)
            out << ' ' << ns;
        out << '\n';
        // A line of its own, which a build that draws only at full resolution neither writes
        // nor needs to read.
        if (frame.Scale != 1) out << "scale " << frame.Scale << '\n';
    }
}

bool ReadLog(const std::string& Path, RunFacts& Facts, std::vector<FrameRecord>& Frames) {
    std::ifstream in(Path);
    if (!in) return false;
    std::string line;
    bool sawFacts = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        // Blank lines and lines with any other keyword fall through every branch and are skipped.
        if (kind == "renderer") {
            // The renderer's name may contain spaces, so the whole rest of the line after the
            // keyword is taken.
            std::getline(fields >> std::ws, Facts.Renderer);
        } else if (kind == "facts") {
            fields >> Facts.Shadows >> Facts.HiResTextures >> Facts.PostProcess >> Facts.StencilShadows >>
                Facts.Frames >> Facts.ShowMs >> Facts.EndedByItself >> Facts.Seconds >> Facts.Bytes >>
                Facts.ExitCode >> Facts.ToMainNs >> Facts.ToFirstFrameNs;
            // Only a facts line whose every field parsed makes the log valid; when there are
            // several, the last one decides.
            sawFacts = static_cast<bool>(fields);
        } else if (kind == "frame") {
            FrameRecord frame;
            int view = 0;
            fields >> frame.Index >> view >> frame.WallNs >> frame.ProcessCpuNs >> frame.ThreadCpuNs;
            // A short line or an out-of-range view fails the whole read instead of dropping that
            // one frame.
            if (!fields || view < 0 || view >= ViewCount) return false;
            for (std::int64_t& ns : frame.Zones)
                if (!(fields >> ns)) break; // a failed read leaves 0
            frame.Shown = static_cast<View>(view);
            Frames.push_back(frame);
        } else if (kind == "scale") {
            // A scale line with no frame before it, or with no readable number, fails the read.
            if (Frames.empty() || !(fields >> Frames.back().Scale)) return false;
        }
    }
    return sawFacts;
}

} // namespace bench
