// tristim: a command-line host of the tristim library. It lists the
// library's observers and illuminants, prints weight sets, white points,
// spectra and colour-matching functions, and computes XYZ, xy and CIE L*a*b*
// of reflectance spectra read from CSV, tab-separated or CGATS files, under
// the library's observers and illuminants or the user's own. It uses the
// library through include/tristim.h alone.
#include <cstdio>
#include <exception>
#include <string>

#include "conditions.h"
#include "library.h"
#include "options.h"
#include "output_file.h"
#include "print_commands.h"
#include "source_command.h"
#include "text.h"
#include "tristim.h"
#include "xyz_command.h"

namespace tristim::cli {
namespace {

int Run(const Options& o) {
    if (o.command == "xyz") return ComputeXyz(o);
    if (const int rc = StartOrFail()) return rc;
    if (o.command == "observers") return ListObservers();
    if (o.command == "illuminants") return ListIlluminants(o);
    if (o.command == "weights") return PrintWeights(o);
    if (o.command == "spectrum") return PrintSpectrum(o);
    if (o.command == "cmf") return PrintCmf(o);
    if (o.command == "source")
        return ComputeSource(o, [](const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); });
    return PrintWhitePoint(o);
}

}  // namespace
}  // namespace tristim::cli


int main(int argc, char** argv) {
    using namespace tristim::cli;
    UsePrivateBlock();  // the program computes and exits: no other process may change its results
    int rc = kExitOk;
    try {
        const std::string first = argc > 1 ? argv[1] : "";
        if (first == "--help" || first == "-h" || first == "help") {
            PrintHelp();
            return kExitOk;
        }
        if (first == "--version") {
            std::printf("tristim %d.%d.%d\n", TRISTIM_VERSION_MAJOR, TRISTIM_VERSION_MINOR, TRISTIM_VERSION_RELEASE);
            return kExitOk;
        }
        Options o = ParseArguments(argc, argv);
        if (o.help) {
            if (!PrintCommandHelp(o.command)) throw UsageError{"unknown command '" + Shown(o.command) + "'"};
            return kExitOk;
        }
        Resolve(o);
        // Before anything is read or written: an output never replaces an input.
        const std::string input = o.output.empty() ? "" : InputNamedBy(o.output, InputsOf(o));
        if (!input.empty())
            throw UsageError{"--output " + Shown(o.output) + " is the input " + Shown(ShownPath(input)) +
                             ": the results would replace it; write them elsewhere"};
        rc = Run(o);
    } catch (const Refusal& e) {
        std::fprintf(stderr, "tristim: %s\n", e.message.c_str());
        if (e.usage)
            std::fprintf(stderr, "usage: tristim observers | illuminants | weights | whitepoint | xyz FILE | "
                                 "spectrum | cmf | source [options]; tristim --help or tristim COMMAND --help for details\n");
        rc = e.status;
    } catch (const UsageError& e) {
        std::fprintf(stderr,
                     "tristim: %s\nusage: tristim observers | illuminants | weights | whitepoint | xyz FILE | "
                     "spectrum | cmf | source [options]; tristim --help or tristim COMMAND --help for details\n",
                     e.message.c_str());
        rc = kExitInput;
    } catch (const NoDataError& e) {
        std::fprintf(stderr, "tristim: %s\n", e.message.c_str());
        rc = kExitNoData;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tristim: %s\n", e.what());
        rc = kExitNoData;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tristim: writing the output failed\n");
        if (rc == kExitOk || rc == kExitTolerance) rc = kExitWrite;
    }
    return rc;
}
