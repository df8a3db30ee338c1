// Process entry: the banner, start-up, and the command-line forms (run a
// script, or print help).
#include <signal.h>

#include <exception>
#include <new>
#include <ostream>
#include <string>

#include "core/output.h"
#include "app/program.h"
#include "app/version.h"
#include "core/error_report.h"
#include "core/out_of_memory.h"
#include "script/parser.h"
#include "store/system_var.h"

namespace {

#ifdef SIGXFSZ
// Does nothing: SIGXFSZ only has to be caught, see SurviveFileSizeLimit.
extern "C" void fileSizeLimitReached(int) {}
#endif

// A write past the file-size limit (ulimit -f) would kill the process
// without a word. With SIGXFSZ caught, the write fails instead and the
// writer reports "Unable to write" as it does for a full disk. It is caught
// by a handler that does nothing rather than ignored, because a program
// started by exec (the commands of @System) gets a caught signal back at its
// default but keeps an ignored one: so each command meets the limit as it
// would from a shell. A SIGXFSZ that was ignored when the process started
// stays ignored, for itself and for its commands alike.
void SurviveFileSizeLimit()
{
#ifdef SIGXFSZ
    struct sigaction action = {};
    if (sigaction(SIGXFSZ, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
    action = {};
    action.sa_handler = fileSizeLimitReached;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    (void)sigaction(SIGXFSZ, &action, nullptr);
#endif
}

// An exception that escapes a command ends with the ERROR report too. No
// handler catches it, so the stack is not unwound and the script position
// still stands.
[[noreturn]] void uncaughtException()
{
    std::string what = "unknown error";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
    }
    ErrorExit("Error: " + what);
}

}  // namespace

int main(int argc, char** argv)
{
    // A script can ask for more memory than there is (a huge sequence length,
    // a neuron index near the top of its range): end with the ERROR report
    // and the script position instead of an abort.
    InstallOutOfMemoryHandler();
    SurviveFileSizeLimit();
    std::set_terminate(uncaughtException);
    Output::UseStandardStreams();
    program::mainPgm = new program();

    std::ostream& out = *Output::StdOut;
    out << "\n" << SolvaneVersionText << "\n" << SolvaneLastUpdateText << "\n"
        << SolvaneLastUpdateAuth << "\n\n";

    InitializeProgram();

    const std::string self = argc > 0 ? argv[0] : "solvane";
    const program& pgm = static_cast<const program&>(*program::mainPgm);
    int status = 1;
    if (argc < 2) {
        *Output::StdErr << ErrorText(self + " has no default action. Try the -help option\nor give a "
                                            "script filename.\n\n");
        pgm.PrintHelp("help", "");
    } else if (std::string(argv[1]) != "-help") {
        if (argc > 2) {
            ErrorExit("Too many arguments.");
        }
        out << "Last compiled on: " << SolvaneBuildDate << "\n";
        SystemVar::SetStrVar("InputFile", argv[1]);
        Parser::ParseScript(SystemVar::GetStrVar("InputFile"));
        status = 0;
    } else if (argc == 2) {
        pgm.PrintHelp("", "");
        *Output::StdErr << self << " 'file'\n\twill run 'file'." << std::endl;
    } else if (argc == 3) {
        pgm.PrintHelp(argv[2], "");
    } else if (argc == 4) {
        pgm.PrintHelp(argv[2], argv[3]);
    } else {
        *Output::StdErr << ErrorText("Unrecognized help sequence... too many parameters.\n\n");
        pgm.PrintHelp("help", "");
    }
    Output::Exit(status);
}
