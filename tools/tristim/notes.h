// The notes of a run and their kinds.
#pragma once

#include <string>
#include <vector>

namespace tristim::cli {

// A note says how the run computed (the method: which weights, the
// completion of the range, the interpolation, ...) or what a user must know
// about the data; with --csv the method's go to standard error only with
// --verbose, the data's always.
enum class NoteKind : char { kData, kMethod };

// Adds text to notes and its kind beside it in kinds (where kinds is given).
void AddNote(std::vector<std::string>* notes, std::vector<NoteKind>* kinds, NoteKind kind, std::string text);

// A form with no place for the notes (CSV): each data note on standard
// error, and each method note too where verbose. kinds: beside notes.
void NotesToStderr(const std::vector<std::string>& notes, const std::vector<NoteKind>& kinds, bool verbose);

}  // namespace tristim::cli
