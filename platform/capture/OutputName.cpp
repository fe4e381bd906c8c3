#include "capture/OutputName.h"

#include "capture/FrameSink.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace capture {

namespace fs = std::filesystem;

namespace {

// More links in a row than this is a loop, as the system counts it.
constexpr int MaxLinks = 40;

class Descriptor {
public:
    explicit Descriptor(int Fd) : Fd(Fd) {}
    ~Descriptor() {
        if (Fd >= 0) ::close(Fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return Fd; }
    // Closes now, answering whether the data went out.
    bool Close() {
        const int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0;
    }

private:
    int Fd;
};

std::string ErrnoText() {
    return std::strerror(errno);
}

// Writes the bytes of From into the file To, which keeps its inode and with it every other name
// it has, its mode and owner.
std::string CopyInto(const fs::path& From, const fs::path& To) {
    const Descriptor in(::open(From.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return "cannot read the finished file: " + ErrnoText();
    Descriptor out(::open(To.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (out.Get() < 0) return "cannot write into the file: " + ErrnoText();
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return "cannot read the finished file: " + ErrnoText();
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(out.Get(), buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return "cannot write into the file: " + ErrnoText();
            }
            done += put;
        }
    }
    if (!out.Close()) return "cannot write into the file: " + ErrnoText();
    return {};
}

bool AllDigits(const std::string& Text) {
    return !Text.empty() &&
           std::all_of(Text.begin(), Text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// True when no process of that number runs (one of another user's still counts as running).
bool ProcessGone(long Pid) {
    return ::kill(static_cast<pid_t>(Pid), 0) != 0 && errno == ESRCH;
}

} // namespace

OutputTarget ResolveOutput(const std::string& Name) {
    OutputTarget target;
    std::error_code ec;
    target.Named = fs::absolute(Name, ec);
    if (ec) throw CaptureError(Name + ": " + ec.message());
    target.Final = target.Named;
    struct stat status {};
    if (::stat(target.Named.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        target.Kind = S_ISDIR(status.st_mode) ? OutputKind::Folder : OutputKind::Stream;
        return target;
    }
    // A file, or nothing yet: the links are followed one by one, so that a link leading nowhere
    // gets the file it names created.
    fs::path path = target.Named;
    for (int links = 0; links < MaxLinks; ++links) {
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            target.Final = path;
            target.Kind = ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                              ? OutputKind::File
                              : OutputKind::Missing;
            return target;
        }
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) throw CaptureError(Name + ": " + ec.message());
        // Not normalised: ".." after a folder that is itself a link is the system's to follow.
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    throw CaptureError(Name + ": " + std::strerror(ELOOP));
}

void CopyModeAndOwner(const fs::path& Target, const fs::path& Temporary) {
    struct stat status {};
    if (::stat(Target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    // The owner first: changing it clears the set-user-ID bits, which the mode then puts back.
    // Only root may give a file away; anyone may give it a group they belong to.
    if (::chown(Temporary.c_str(), status.st_uid, status.st_gid) != 0 &&
        ::chown(Temporary.c_str(), static_cast<uid_t>(-1), status.st_gid) != 0) {
        // The file stays the process's own, as any file it creates.
    }
    if (::chmod(Temporary.c_str(), status.st_mode & 07777) != 0) {
        // A file system without modes: nothing to keep.
    }
}

std::string PutInPlace(const fs::path& Temporary, const fs::path& Target) {
    struct stat status {};
    if (::lstat(Target.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1) {
        std::string error = CopyInto(Temporary, Target);
        if (!error.empty()) return error;
        std::error_code ec;
        fs::remove(Temporary, ec);
        return {};
    }
    std::error_code ec;
    fs::rename(Temporary, Target, ec);
    if (ec) return "cannot put the finished file in place: " + ec.message();
    return {};
}

fs::path MoveAside(const fs::path& From, const fs::path& Target, bool Folder) {
    const fs::path named = Target.filename().empty() ? Target.parent_path() : Target; // "frames/"
    const std::string stem = (Folder ? named.filename() : named.stem()).string();
    const std::string extension = Folder ? std::string() : named.extension().string();
    for (int n = 1;; ++n) {
        std::string name = stem + ".failed";
        if (n > 1) name += '-' + std::to_string(n);
        name += extension;
        const fs::path to = named.parent_path() / name;
        if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
        const int error = errno;
        if (error == EEXIST || error == ENOTEMPTY) continue;
        if (error != EINVAL && error != ENOSYS)
            throw fs::filesystem_error("cannot keep it apart", From, to,
                                       std::error_code(error, std::generic_category()));
        // A file system that cannot refuse to replace: look first.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(to, ec))) continue;
        fs::rename(From, to);
        return to;
    }
}

void RemoveLeftovers(const fs::path& Folder, const std::string& Prefix, const std::string& Suffix,
                     const std::function<void(const std::string&)>& Notice) {
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= Prefix.size() + Suffix.size() || !name.starts_with(Prefix) ||
            !name.ends_with(Suffix))
            continue;
        const std::string number = name.substr(Prefix.size(), name.size() - Prefix.size() - Suffix.size());
        if (!AllDigits(number) || number.size() > 9) continue;
        const long pid = std::stol(number);
        // This process's own number: an earlier one of that number was killed, and the sink
        // writes over what it left.
        if (pid <= 0 || pid == ::getpid() || !ProcessGone(pid)) continue;
        leftovers.push_back(entry.path());
    }
    for (const fs::path& leftover : leftovers) {
        fs::remove_all(leftover, ec);
        if (!ec && Notice)
            Notice("removed " + leftover.string() + " left by an earlier capture that did not finish");
    }
}

} // namespace capture
