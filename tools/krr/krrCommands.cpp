// krr: choosing the command and turning failures into messages and exit codes.
#include "tools/krr/krrCommands.h"

#include <new>

// Printed for --help; the exit codes listed at its end are KrrSuccess, KrrFailure and KrrUsage.
const char* const KrrUsageText =
    "Usage: krr pack OUT.krr [--store|--deflate] [--kind N|auto] NAME=FILE|FILE ...\n"
    "       krr list ARCHIVE\n"
    "       krr extract ARCHIVE [NAME ...] [-C DIR]\n"
    "       krr --help\n"
    "\n"
    "Resource archives hold named entries of up to 40 bytes each, found ignoring the case\n"
    "of ASCII letters.\n"
    "\n"
    "pack     writes OUT.krr with one entry per item, in the given order. NAME=FILE stores\n"
    "         FILE under NAME; a bare FILE is stored under its file name. The options\n"
    "         apply to the items that follow them:\n"
    "           --deflate   store the data as a zlib stream (the default)\n"
    "           --store     store the data as it is\n"
    "           --kind N    the entry kind, 0 to 255\n"
    "           --kind auto 1 for a BMP picture, 2 for a JPEG picture, 3 for anything\n"
    "                       else (the default)\n"
    "           --          every later argument is an item, even if it begins with -\n"
    "list     shows each entry: name, kind, size, packed size and whether it is\n"
    "         compressed. Bytes outside printable ASCII show as \\xNN, a backslash as \\\\.\n"
    "extract  writes the named entries (all entries when no NAME is given) as files named\n"
    "         after the entries, into DIR (created when missing) or the current folder.\n"
    "\n"
    "Exit status: 0 success, 1 a file, archive or entry could not be handled, 2 usage error.\n";

int RunKrr(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err) {
    try {
        // An empty command line is a usage error, so it gets the usage hint and exit code 2 like
        // any other.
        if (Args.empty()) throw TKrrUsageError("no command given");
        const std::string& Command = Args[0];
        const auto Rest = Args.subspan(1);
        // Help is answered before any command runs; it goes to Out rather than Err and succeeds.
        if (Command == "--help" || Command == "-h" || Command == "help") {
            Out << KrrUsageText;
            return KrrSuccess;
        }
        // Each command sees only the arguments after its own name.
        if (Command == "pack") return KrrPack(Rest, Out, Err);
        if (Command == "list") return KrrList(Rest, Out, Err);
        if (Command == "extract") return KrrExtract(Rest, Out, Err);
        throw TKrrUsageError("unknown command \"" + Command + "\"");
    } catch (const TKrrUsageError& Error) {
        Err << "krr: " << Error.what() << "\n"
            << "Try 'krr --help' for more information.\n";
        return KrrUsage;
    } catch (const std::bad_alloc&) {
        Err << "krr: out of memory\n";
        return KrrFailure;
    } catch (const std::exception& Error) {
        Err << "krr: " << Error.what() << "\n";
        return KrrFailure;
    }
}
