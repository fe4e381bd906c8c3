// What a capture's output name is on disk, so that the capture writes where the name leads and
// leaves the name what it was: a link stays a link (the file it leads to gets the capture), a
// file keeps its mode, owner, group and other hard links, a pipe or a device is written to as
// it is, and the hidden temporaries of captures that were killed are cleared away.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace capture {

enum class OutputKind {
    Missing, // nothing of that name (or a link leading nowhere): the capture creates it
    File,    // a regular file
    Folder,
    Stream, // a pipe, a device or a socket: written to directly, never replaced
};

struct OutputTarget {
    std::filesystem::path Named; // absolute, as named
    // What the links lead to (Named itself without links): the file the capture replaces or
    // creates. A stream keeps Named, which the system opens through its links.
    std::filesystem::path Final;
    OutputKind Kind = OutputKind::Missing;
};

// Follows the links of Named (made absolute). Throws CaptureError naming Name for a chain of
// links that does not end.
OutputTarget ResolveOutput(const std::string& Name);

// Gives the file Temporary the permission bits of the regular file Target, and its owner and
// group where the process may set them; nothing when Target is not a regular file.
void CopyModeAndOwner(const std::filesystem::path& Target, const std::filesystem::path& Temporary);

// Puts the finished file Temporary in place of Target: renamed over it, or, when Target has
// hard links besides, its bytes written into Target's own file, as copying onto it would, so
// that every link shows the new capture; Temporary goes then. Answers an error text (empty:
// done).
std::string PutInPlace(const std::filesystem::path& Temporary, const std::filesystem::path& Target);

// Moves From to a visible name beside Target that nothing has: "show.failed.mkv",
// "show.failed-2.mkv", ... for a file, "frames.failed", "frames.failed-2", ... for a folder.
// Answers the name. Throws std::filesystem::filesystem_error.
std::filesystem::path MoveAside(const std::filesystem::path& From, const std::filesystem::path& Target,
                                bool Folder);

// Removes the entries of Folder named Prefix + PID + Suffix whose process no longer runs (a
// capture killed or crashed before it could clear them away) and tells Notice about each.
void RemoveLeftovers(const std::filesystem::path& Folder, const std::string& Prefix,
                     const std::string& Suffix, const std::function<void(const std::string&)>& Notice);

} // namespace capture
