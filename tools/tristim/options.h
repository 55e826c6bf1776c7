// The program's options and help: the command line read into Options,
// names turned into library ids, the help texts and the one table of exit
// statuses.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "grid.h"
#include "refusal.h"
#include "spectra.h"
#include "uncertainty.h"

namespace tristim::cli {

struct UsageError {
    std::string message;
};

// A request the library cannot answer, found before it is asked (a name
// that names nothing): the status of an id it has nothing under.
struct NoDataError {
    std::string message;
};


enum class Format { kTable, kCsv, kJson, kCgats };

// How the file's data stands to the bandpass of the instrument: corrected
// for it (or measured with a negligible one), not corrected and weighted with
// the published tables for such data where they exist, or corrected here by
// the Stearns and Stearns formula.
enum class Bandpass { kCorrected, kUncorrected, kStearns };

constexpr int kPitchAuto = 0;  // xyz: the data's interval picks the weights

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::string observer_text;   // --observer as given
    std::string observer_id;     // --observer-id as given
    std::string observer_file;
    std::string illuminant_text;
    std::string illuminant_file;
    std::string pitch_text;
    std::string interpolation_text;
    std::string bandpass_text;
    std::string output;
    std::string max_input_text;
    std::string threads_text;
    std::string uncertainty_text;
    std::string uncertainty_correlated_text;
    bool csv = false, json = false, cgats = false;
    bool percent = false;
    bool help = false;
    CompareOptions compare;  // --reference and the colour-difference options

    // Resolved by Resolve().
    int observer = 0;
    int illuminant = 0;
    int pitch = 10;  // kPitchAuto for xyz unless --pitch gives one
    Bandpass bandpass = Bandpass::kCorrected;
    Format format = Format::kTable;
    size_t max_input = kDefaultMaxInput;  // bytes of an input read into memory
    int threads = 0;                      // xyz: the threads of the run; 0: the CPUs it may use
    Interpolation interpolation = Interpolation::kAuto;
    const char* bundled_observer = nullptr;  // the CSV text of a CIE 2015 observer
    std::string bundled_name;                // "CIE 2015 2°"
    bool with_uncertainty = false;           // --uncertainty or --uncertainty-correlated
    UncertaintyValue uncertainty;            // of every reading, where no file gives them
    std::string uncertainty_file;            // the readings' uncertainties, one per value of the data
    UncertaintyValue uncertainty_correlated;
};

constexpr int kUserObserver = 10;
constexpr int kUserIlluminant = 40;

Options ParseArguments(int argc, char** argv);

// Checks which options the command takes and turns names into library ids.
void Resolve(Options& o);

// The full help: every command's usage, what each does, every option, the
// rules of files and results, and the exit statuses.
void PrintHelp();

// One command's usage, what it does and the options it takes; false for a
// command there is none of.
bool PrintCommandHelp(const std::string& command);

}  // namespace tristim::cli
