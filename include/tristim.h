/*
 * tristim.h: the calling interface of the tristim library.
 *
 * tristim hands a colour-measurement host the data it needs to turn a measured
 * spectrum into CIE tristimulus values X, Y, Z: weighting factors for every
 * observer x illuminant x wavelength pitch, their white points (Y = 100), the
 * colour-matching functions of each observer, and the lists of usable
 * observers and illuminants. The y factors of the sets the library derives add
 * up to 100; those of the published 10 nm tables, rounded to three decimals,
 * to between 99.996 and 100.005.
 *
 * Identifiers
 *   observer     1 = CIE 1931 2 degree, 2 = CIE 1964 10 degree (built in);
 *                10, 11, 12 = user observers (SetCMF).
 *   illuminant   1..28 built in, 40..42 user illuminants; 0 asks GetWhitePoint
 *                for the first registered white point.
 *   pitch        wavelength interval in nm; the library produces data at 10
 *                (weights), 1 (weights, colour-matching functions) and 5
 *                (colour-matching functions).
 *   text id      observer id + 40000, illuminant id + 40100; the host resolves it.
 *
 * Every parameter that names an observer, an illuminant, a pitch or a count is
 * a 16-bit value: the library uses only the low 16 bits of the int it receives,
 * as a signed number, so 65540 acts as 4 and 65535 as -1.
 *
 * Results
 *   Functions returning int32_t return exactly 1 or 0. No function sets an
 *   error code. A refusal or a failed look-up shows as 0, as null addresses,
 *   or as a caller record left untouched. Null pointers passed by the host are
 *   refused the same way; they are never dereferenced.
 *
 * Ownership
 *   The library owns everything it hands out; the host never frees it.
 *   Addresses into the stores (weights of illuminants 1..28, colour-matching
 *   functions of observers 1 and 2, white points of weight sets) stay valid
 *   until the library is unloaded and show later replacements of the same set
 *   that fit its arrays (see SetWeightValue, SetCMF). Addresses of result
 *   buffers (weights of illuminants 40..42, colour-matching functions of
 *   observers 10..12, the registered white point) stay valid while the
 *   library is loaded; each buffer belongs to this process, and its contents
 *   change with the next call of this process that refills it. Inputs are
 *   copied during the call; the library keeps no address into host memory.
 *
 * Reading arrays
 *   Every x, y, z array the library hands out (weights, colour-matching
 *   functions, result buffers) is readable for at least 421 doubles, the most
 *   values any pitch implies, whatever the current pitch is when the host
 *   reads it; values past those stored read as 0. So a host that set pitch 1
 *   and reads 421 values never reads past an array, even when another process
 *   moved the shared pitch to 10 in between and a 43-value set came back.
 *
 * Sharing
 *   Only the current pitch is shared: one value for every process of the same
 *   user that has the library loaded (the first such process finds 10).
 *   Only SetWavelengthPitch and Initialize change it. Everything else is per
 *   process. The environment variable TRISTIM_SHARED_BLOCK, read once at the
 *   first call of any export (so a program may set it after loading the
 *   library, before it calls), chooses whose pitch a process shares from the
 *   first call on: unset or empty, the user's; "private", none (a pitch of
 *   this process alone); a name of 1 to 64 characters from A-Z a-z 0-9 _ -,
 *   that of the user's processes that give the same name; any other value,
 *   none. On Windows it is read with GetEnvironmentVariableA. The tristim
 *   program always uses a private pitch; the Python and C# bindings do unless
 *   their user set TRISTIM_SHARED_BLOCK before their first call.
 *
 * Threads and fork
 *   One process-wide lock serialises the exports: a host may call them from
 *   any thread. A waiter sleeps; on POSIX systems it lends its priority to
 *   the holder (priority inheritance), so a real-time thread waits at most
 *   for the export in progress. Windows uses a slim reader/writer lock,
 *   usable from the DLL's load on, also during a host's static
 *   initialisation. The library takes the lock around fork() (a handler
 *   registered when it is loaded), so a child forked while another thread
 *   was inside an export finds the stores whole and can call every export.
 *   The memory the library hands out is not synchronised: a later call of
 *   any thread may refill or replace what an address shows, so a host that
 *   reads handed-out arrays while other threads call the library arranges
 *   that itself.
 *   The exports are not async-signal-safe: an export called from a signal
 *   handler that interrupted one in the same thread waits for itself for
 *   ever. A thread's deferred cancellation is held off inside an export and
 *   acted on at the thread's next cancellation point after it returns (on
 *   POSIX systems); asynchronous cancellation inside an export is not
 *   supported.
 *
 * Memory
 *   What the library holds is bounded by what is stored. Weight sets and
 *   sets of colour-matching functions are never removed before unload. A
 *   replacement that needs more values than a set's arrays hold moves the
 *   set to new arrays of at least twice the room; the old arrays stay
 *   allocated until unload, with the values they had, if their addresses
 *   were ever handed out (GetWeightValue for illuminants 1..28, GetCMF for
 *   observers 1 and 2), and are freed at once otherwise. Spectra are freed
 *   when they are removed (ClearUserIlluminant) or outgrown: no address into
 *   a spectrum is ever handed out. The observer list gains an item for every
 *   SetCMF and the white-point registry an entry for every new key.
 */
#ifndef TRISTIM_H
#define TRISTIM_H

#include <stdint.h>

/* ---- Export macros --------------------------------------------------------- */

#if defined(_WIN32)
#  if defined(TRISTIM_BUILDING)
#    define TRISTIM_API __declspec(dllexport)
#  else
#    define TRISTIM_API __declspec(dllimport)
#  endif
#  define TRISTIM_CALL __cdecl
#elif defined(__GNUC__)
#  define TRISTIM_API __attribute__((visibility("default")))
#  define TRISTIM_CALL
#else
#  define TRISTIM_API
#  define TRISTIM_CALL
#endif

/* ---- Version --------------------------------------------------------------- */

/* MAJOR changes when the records or the meaning of an export change, MINOR when
 * data or behaviour is added compatibly, RELEASE for fixes. */
#define TRISTIM_VERSION_MAJOR 1
#define TRISTIM_VERSION_MINOR 0
#define TRISTIM_VERSION_RELEASE 1

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records --------------------------------------------------------------- */

/* Tristimulus values of a white point. */
typedef struct XyzTriple {
    double X;
    double Y;
    double Z;
} XyzTriple;

/* Addresses of the x, y and z arrays of a weight set or of a set of
 * colour-matching functions; the three arrays have the same length. */
typedef struct XyzArrays {
    const double *x;
    const double *y;
    const double *z;
} XyzArrays;

/* An illuminant spectrum, or (kind 2) a white-point registration.
 *   kind               2: register the XyzTriple at values under the key in
 *                      step; any other value: a spectrum (the built-in spectra
 *                      carry 3).
 *   first_wavelength   nm of values[0]
 *   last_wavelength    nm
 *   step               nm between values; for kind 2 the registration key
 *   values             (last - first) / step + 1 doubles, the division
 *                      truncating toward zero; for kind 2 three doubles. */
typedef struct IlluminantRecord {
    int16_t kind;
    int16_t first_wavelength;
    int16_t last_wavelength;
    int16_t step;
    double *values;
} IlluminantRecord;

/* Colour-matching functions of one observer at one step; arrays holds
 * (last - first) / step + 1 values per channel. step is the pitch at which
 * GetCMF finds the set. reserved is not read. */
typedef struct CmfRecord {
    int16_t first_wavelength;
    int16_t last_wavelength;
    int16_t step;
    int16_t reserved;
    const XyzArrays *arrays;
} CmfRecord;

/* One item of the observer list or of the capability list. */
typedef struct ListItem {
    int32_t id;      /* observer or illuminant id, widened with its sign */
    int32_t text_id; /* id + 40000 (observer) or id + 40100 (illuminant) */
} ListItem;

/* ---- Weights and pitch ----------------------------------------------------- */

/* GetWeightValue()
 *   Writes into *out the x, y, z weight arrays of (observer, illuminant,
 *   current pitch). Illuminants 1..28: addresses into the store. Illuminants
 *   40..42: the set is copied into this process's buffer of that illuminant
 *   (421 zeroed slots per channel, then 421 values at pitch 1, 81 at pitch 5,
 *   43 at any other pitch, never more than the set holds) and the buffer is
 *   handed out.
 *   Built-in and derived 10 nm sets hold 43 values (360, 370, ..., 780 nm),
 *   derived 1 nm sets 421 (360, 361, ..., 780 nm).
 *   Refusal: three null addresses (unknown illuminant, or no set at the pitch). */
TRISTIM_API void TRISTIM_CALL GetWeightValue(int observer, int illuminant, XyzArrays *out);

/* SetWeightValue()
 *   Adds or replaces the weight set of (observer, illuminant, pitch) with
 *   count values per channel copied from *arrays and the white point *white.
 *   A replacement keeps every value it brings: up to 421 values per channel
 *   it overwrites in place (earlier addresses show the new values); a longer
 *   one moves the set to new arrays, and earlier addresses keep the values
 *   they showed. Values past a shorter replacement's count keep what they
 *   held.
 *   Accepts illuminant 1..28 or 40..42, any observer and pitch, count >= 0.
 *   Returns 1 when stored, 0 otherwise (nothing stored). Neither rebuilds the
 *   capability list nor derives anything. */
TRISTIM_API int32_t TRISTIM_CALL SetWeightValue(int observer, int illuminant, int pitch,
                                                const XyzTriple *white, int count,
                                                const XyzArrays *arrays);

/* GetWhitePoint()
 *   Illuminant 1..28 or 40..42: the address of the white point of the set of
 *   (observer, illuminant, current pitch), in the store. Illuminant 0: the
 *   first registered white point (SetIlluminant, kind 2), copied into this
 *   process's white-point buffer, for any observer. Otherwise null. */
TRISTIM_API const XyzTriple *TRISTIM_CALL GetWhitePoint(int observer, int illuminant);

/* SetWavelengthPitch()
 *   Makes pitch (nm, low 16 bits) the current pitch of every process that
 *   shares this one's (see Sharing). Never refuses; changes no store and does
 *   not rebuild the capability list. */
TRISTIM_API void TRISTIM_CALL SetWavelengthPitch(int pitch);

/* GetWavelengthPitch()
 *   The current pitch as an unsigned 16-bit value (a pitch set as -1 reads
 *   65535). 10 in the first process to load the library. */
TRISTIM_API uint32_t TRISTIM_CALL GetWavelengthPitch(void);

/* ---- Observers ------------------------------------------------------------- */

/* GetCMF()
 *   Writes into *out the colour-matching functions of observer at the current
 *   pitch. Observers 1, 2: addresses into the store; at pitch 1 they start at
 *   value 20 (380 nm for the built-in sets: 401 values to 780 nm); at pitch 5
 *   81 values from 380 nm on a scale 100 times the 1 nm set's. Observers
 *   10..12: copied into this process's buffer of the observer (421 slots per
 *   channel, from value 20 at pitch 1, from value 0 otherwise, the rest
 *   zero); a derivation pass refills it with the observer's 1 nm values from
 *   value 0.
 *   Refusal: three null addresses. */
TRISTIM_API void TRISTIM_CALL GetCMF(int observer, XyzArrays *out);

/* SetCMF()
 *   Registers observer (1, 2, 10, 11, 12) and adds or replaces its set of
 *   colour-matching functions at cmf->step. Every accepted call appends an
 *   item to the observer list. Refused (0, nothing changes): another observer
 *   id, step 0, a value count below 0 or above 32767, null pointers. A
 *   replacement with more values than the set holds takes all of them and
 *   the record's first and last wavelength (in place while they fit, up to
 *   441 values: 20 before the 421 that pitch 1 hands out; else in new arrays,
 *   earlier addresses keeping their values); a shorter one overwrites its
 *   values and keeps the set's wavelengths and the values past its count.
 *   Returns 1 when stored. */
TRISTIM_API int32_t TRISTIM_CALL SetCMF(int observer, const CmfRecord *cmf);

/* GetObserverListCount()
 *   Number of items of the observer list: one per registration, 4 after
 *   Initialize. */
TRISTIM_API int32_t TRISTIM_CALL GetObserverListCount(void);

/* GetObserverItem()
 *   Writes item index (0-based, registration order) into *out and returns 1;
 *   returns 0 and leaves *out untouched for an index outside the list. */
TRISTIM_API int32_t TRISTIM_CALL GetObserverItem(int32_t index, ListItem *out);

/* ---- Illuminants ----------------------------------------------------------- */

/* SetIlluminant()
 *   kind 2: registers (or replaces) the white point at record->values under
 *   the key record->step; illuminant is not used; no recomputation.
 *   Any other kind: adds or replaces the spectrum of illuminant (1..28,
 *   40..42), then derives weight sets at pitches 10 and 1 for every observer
 *   with 1 nm colour-matching functions (replacing those of 40..42, filling
 *   only missing sets of 1..28) and rebuilds the capability list at the
 *   current pitch. Refused (0, nothing changes): another illuminant id, step
 *   0, a value count below 0 or above 32767, null pointers. Returns 1 when
 *   stored.
 *   The derivation places these spectrum layouts on the 1 nm grid from 360
 *   to 780 nm: step 1 from 360 nm or from 380 nm (zero from 360 to 379 nm;
 *   a spectrum that ends early is zero after its last value), and step 5
 *   from 360 nm to at least 780 nm. It passes over any other layout, and a
 *   spectrum whose weights would not be finite, and goes on with the next
 *   spectrum: an id whose new spectrum it cannot place keeps the weight sets
 *   it had (none for a new id), and SetIlluminant still returns 1. */
TRISTIM_API int32_t TRISTIM_CALL SetIlluminant(int illuminant, const IlluminantRecord *record);

/* GetIlluminant()
 *   Writes the stored header of illuminant's spectrum into *record and copies
 *   its values into record->values, which must hold them all (401 for every
 *   built-in spectrum). record->values itself is not changed. Nothing is
 *   written when no spectrum is stored under the id. */
TRISTIM_API void TRISTIM_CALL GetIlluminant(int illuminant, IlluminantRecord *record);

/* ClearUserIlluminant()
 *   Removes the stored spectrum of illuminant (1..28 or 40..42) and returns 1;
 *   0 when there is none. Weight sets derived from it stay. */
TRISTIM_API int32_t TRISTIM_CALL ClearUserIlluminant(int illuminant);

/* ---- Capability list ------------------------------------------------------- */

/* MakeCapabilityList()
 *   Rebuilds the capability list: every illuminant with weight sets for both
 *   observer 1 and observer 2 at pitch, in the order in which each illuminant
 *   first appears in the weight store. Returns 1 when the list is not empty.
 *   Does not change the current pitch. */
TRISTIM_API int32_t TRISTIM_CALL MakeCapabilityList(int pitch);

/* GetIlluminantListCount()
 *   Number of items of the capability list (28 after Initialize). */
TRISTIM_API int32_t TRISTIM_CALL GetIlluminantListCount(void);

/* GetIlluminantItem()
 *   Writes item index (0-based) into *out and returns 1; returns 0 and leaves
 *   *out untouched for an index outside the list. */
TRISTIM_API int32_t TRISTIM_CALL GetIlluminantItem(int32_t index, ListItem *out);

/* ---- Start-up -------------------------------------------------------------- */

/* Initialize()
 *   Loads the built-in weight tables, colour-matching functions and spectra,
 *   derives the missing weight sets, sets the current pitch to 10 and builds
 *   the capability list for pitch 10, whose result it returns (1 with the
 *   built-in data). text is not used. Sets the shared pitch to 10 for every
 *   process that shares it. Afterwards the process locale is the
 *   environment's default (setlocale(LC_ALL, "")). May be called again:
 *   stores keep their sizes, built-in keys get the built-in values back, the
 *   observer list grows by 4. */
TRISTIM_API int32_t TRISTIM_CALL Initialize(const char *text);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout checks --------------------------------------------------------- */

#if defined(__cplusplus)
#  define TRISTIM_STATIC_ASSERT(c, m) static_assert(c, m)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define TRISTIM_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
#if defined(TRISTIM_STATIC_ASSERT)
#  include <stddef.h>
TRISTIM_STATIC_ASSERT(sizeof(XyzTriple) == 24 && offsetof(XyzTriple, Z) == 16, "XyzTriple layout");
TRISTIM_STATIC_ASSERT(sizeof(XyzArrays) == 3 * sizeof(void *), "XyzArrays layout");
TRISTIM_STATIC_ASSERT(offsetof(IlluminantRecord, step) == 6 &&
                          offsetof(IlluminantRecord, values) == 8,
                      "IlluminantRecord layout");
TRISTIM_STATIC_ASSERT(offsetof(CmfRecord, reserved) == 6 && offsetof(CmfRecord, arrays) == 8,
                      "CmfRecord layout");
TRISTIM_STATIC_ASSERT(sizeof(ListItem) == 8 && offsetof(ListItem, text_id) == 4, "ListItem layout");
#  undef TRISTIM_STATIC_ASSERT
#endif

#endif /* TRISTIM_H */
