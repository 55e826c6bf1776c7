/* Stands in for another process that moves the shared current pitch while the
 * tristim program queries the library. Loaded with LD_PRELOAD, it wraps an
 * export and calls it at the other pitch (1 instead of 10 and the reverse).
 * TRISTIM_PITCH_MOVER selects what it does:
 *   weights:P   every second GetWeightValue (the first when P is 0, the second
 *               when P is 1) answers at the other pitch, which is then set
 *               back, so the program's own pitch reads as it set it
 *   white:P     the same for GetWhitePoint
 *   always      every GetWeightValue leaves the other pitch in place
 * Taking both phases makes sure one of them meets any given query. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include "tristim.h"

/* Whether this call of the export named by kind is to be moved. */
static int Moves(const char *kind, int *calls) {
    const char *mode = getenv("TRISTIM_PITCH_MOVER");
    const size_t n = strlen(kind);
    const int call = (*calls)++;
    if (mode == NULL || strncmp(mode, kind, n) != 0 || mode[n] != ':') return 0;
    return call % 2 == atoi(mode + n + 1);
}

static int Always(void) {
    const char *mode = getenv("TRISTIM_PITCH_MOVER");
    return mode != NULL && strcmp(mode, "always") == 0;
}

static int OtherPitch(int pitch) { return pitch == 1 ? 10 : 1; }

void TRISTIM_CALL GetWeightValue(int observer, int illuminant, XyzArrays *out) {
    static int calls;
    void (*real)(int, int, XyzArrays *);
    *(void **)(&real) = dlsym(RTLD_NEXT, "GetWeightValue");
    const int pitch = (int)GetWavelengthPitch();
    const int always = Always();
    const int move = always || Moves("weights", &calls);
    if (move) SetWavelengthPitch(OtherPitch(pitch));
    real(observer, illuminant, out);
    if (move && !always) SetWavelengthPitch(pitch);
}

const XyzTriple *TRISTIM_CALL GetWhitePoint(int observer, int illuminant) {
    static int calls;
    const XyzTriple *(*real)(int, int);
    *(void **)(&real) = dlsym(RTLD_NEXT, "GetWhitePoint");
    const int pitch = (int)GetWavelengthPitch();
    const int move = Moves("white", &calls);
    if (move) SetWavelengthPitch(OtherPitch(pitch));
    const XyzTriple *white = real(observer, illuminant);
    if (move) SetWavelengthPitch(pitch);
    return white;
}
