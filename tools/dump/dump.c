/* tristim-dump: a host of the shared library that stores a user observer, two
 * user illuminants and a white point, then prints everything a host can read
 * back: every weight set and white point of every observer x illuminant at
 * pitches 1, 5 and 10, the colour-matching functions, every stored spectrum,
 * the observer list, the capability lists and the pitch. Doubles are printed
 * as the hexadecimal digits of their 64-bit pattern, one value a line with its
 * key, so that two builds (say Linux and Windows) can be compared with diff
 * down to the last bit.
 *
 * The inputs are made with + - * / only, so they are the same bits on every
 * platform. Uses the public header alone, like any host. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tristim.h"

static const int kObservers[] = {1, 2, 10, 11, 12};
static const int kPitches[] = {1, 5, 10};
enum { kObserverCount = 5, kPitchCount = 3, kSlots = 421 };

/* The 16 hexadecimal digits of the bit pattern of v; printf's %a is not used,
 * since C runtimes format it differently. */
static void PrintBits(double v) {
    unsigned char bytes[sizeof v];
    unsigned long long bits = 0;
    char text[17];
    int i;
    memcpy(bytes, &v, sizeof v);
    for (i = (int)sizeof v - 1; i >= 0; --i) bits = (bits << 8) | bytes[i]; /* little-endian */
    for (i = 15; i >= 0; --i) {
        text[i] = "0123456789abcdef"[bits & 15u];
        bits >>= 4;
    }
    text[16] = '\0';
    fputs(text, stdout);
}

static void PrintValues(const char *key, const char *channel, const double *v, int n) {
    int i;
    for (i = 0; i < n; ++i) {
        printf("%s %s %d ", key, channel, i);
        PrintBits(v[i]);
        putchar('\n');
    }
}

static void PrintArrays(const char *key, const XyzArrays *a, int n) {
    if (a->x == NULL || a->y == NULL || a->z == NULL) {
        printf("%s none%s\n", key, a->x == NULL && a->y == NULL && a->z == NULL ? "" : " (partly)");
        return;
    }
    PrintValues(key, "x", a->x, n);
    PrintValues(key, "y", a->y, n);
    PrintValues(key, "z", a->z, n);
}

static int IsUserObserver(int observer) { return observer >= 10; }

/* Values the library hands out at an address: fixed by the pitch for weight
 * sets; 421 buffer slots for user observers; 401 (from 380 nm) at pitch 1 and
 * 81 otherwise for the built-in observers. */
static int WeightCount(int pitch) { return pitch == 1 ? 421 : pitch == 5 ? 81 : 43; }
static int CmfCount(int observer, int pitch) {
    if (IsUserObserver(observer)) return kSlots;
    return pitch == 1 ? 401 : 81;
}

static void PrintList(const char *name, int32_t count, int32_t (*get)(int32_t, ListItem *)) {
    int32_t i;
    printf("%s count %d\n", name, (int)count);
    for (i = 0; i < count + 1; ++i) { /* one past the end: refused */
        ListItem item = {-7, -7};
        const int32_t ok = get(i, &item);
        printf("%s %d %d %d %d\n", name, (int)i, (int)ok, (int)item.id, (int)item.text_id);
    }
}

/* Observer 10: the built-in 2 degree functions read back at pitch 1 (380 to
 * 780 nm), shifted by 3 nm and given a small triangular bump, zero below. */
static void StoreUserObserver(void) {
    static double x[kSlots], y[kSlots], z[kSlots];
    XyzArrays builtin = {0, 0, 0};
    XyzArrays arrays;
    CmfRecord record;
    int k;
    SetWavelengthPitch(1);
    GetCMF(1, &builtin);
    if (builtin.x == NULL) {
        fputs("observer 1 has no 1 nm set\n", stderr);
        exit(1);
    }
    for (k = 0; k < kSlots; ++k) {
        const int from = k - 20 - 3; /* index into the values from 380 nm */
        const double bump = k < 200 ? k / 2000.0 : (kSlots - k) / 2000.0;
        x[k] = from >= 0 ? builtin.x[from] * 0.75 + bump : 0.0;
        y[k] = from >= 0 ? builtin.y[from] * 0.75 + bump / 3.0 : 0.0;
        z[k] = from >= 0 ? builtin.z[from] * 0.5 : bump;
    }
    SetWavelengthPitch(10);
    arrays.x = x;
    arrays.y = y;
    arrays.z = z;
    record.first_wavelength = 360;
    record.last_wavelength = 780;
    record.step = 1;
    record.reserved = 0;
    record.arrays = &arrays;
    printf("SetCMF 10 %d\n", (int)SetCMF(10, &record));
}

/* Illuminant 40 at 1 nm and 41 at 5 nm, 360 to 780 nm, and a white point
 * registered under key 7. */
static void StoreUserIlluminants(void) {
    static double one_nm[kSlots], five_nm[85], white[3] = {96.5, 100.0, 82.125};
    IlluminantRecord record;
    int k;
    for (k = 0; k < kSlots; ++k) one_nm[k] = 50.0 + k * 0.25 + (k % 37) / 8.0;
    for (k = 0; k < 85; ++k) five_nm[k] = 120.0 - k * 0.7 + (k % 9) * (k % 5) / 3.0;
    record.kind = 3;
    record.first_wavelength = 360;
    record.last_wavelength = 780;
    record.step = 1;
    record.values = one_nm;
    printf("SetIlluminant 40 %d\n", (int)SetIlluminant(40, &record));
    record.step = 5;
    record.values = five_nm;
    printf("SetIlluminant 41 %d\n", (int)SetIlluminant(41, &record));
    record.kind = 2;
    record.step = 7;
    record.values = white;
    printf("SetIlluminant white %d\n", (int)SetIlluminant(0, &record));
}

static void DumpWeightsAndWhitePoints(void) {
    int p, o, id;
    char key[64];
    for (p = 0; p < kPitchCount; ++p) {
        SetWavelengthPitch(kPitches[p]);
        for (o = 0; o < kObserverCount; ++o) {
            for (id = 0; id <= 42; ++id) {
                const XyzTriple *wp;
                if (id > 28 && id < 40) continue;
                if (id > 0) {
                    XyzArrays a = {0, 0, 0};
                    GetWeightValue(kObservers[o], id, &a);
                    sprintf(key, "weights %d %d %d", kObservers[o], id, kPitches[p]);
                    PrintArrays(key, &a, WeightCount(kPitches[p]));
                }
                wp = GetWhitePoint(kObservers[o], id);
                sprintf(key, "white %d %d %d", kObservers[o], id, kPitches[p]);
                if (wp == NULL) {
                    printf("%s none\n", key);
                } else {
                    PrintValues(key, "XYZ", &wp->X, 1);
                    PrintValues(key, "XYZ", &wp->Y, 1);
                    PrintValues(key, "XYZ", &wp->Z, 1);
                }
            }
        }
    }
}

static void DumpCmfs(void) {
    int p, o;
    char key[64];
    for (p = 0; p < kPitchCount; ++p) {
        SetWavelengthPitch(kPitches[p]);
        for (o = 0; o < kObserverCount; ++o) {
            XyzArrays a = {0, 0, 0};
            GetCMF(kObservers[o], &a);
            sprintf(key, "cmf %d %d", kObservers[o], kPitches[p]);
            PrintArrays(key, &a, CmfCount(kObservers[o], kPitches[p]));
        }
    }
}

static void DumpSpectra(void) {
    static double values[32768];
    int id;
    char key[64];
    for (id = 0; id <= 42; ++id) {
        IlluminantRecord r = {-7, -7, -7, -7, values};
        GetIlluminant(id, &r);
        sprintf(key, "spectrum %d", id);
        if (r.kind == -7 && r.first_wavelength == -7) {
            printf("%s none\n", key);
            continue;
        }
        printf("%s header %d %d %d %d\n", key, r.kind, r.first_wavelength, r.last_wavelength, r.step);
        PrintValues(key, "values", values, (r.last_wavelength - r.first_wavelength) / r.step + 1);
    }
}

int main(void) {
    int p;
    static char out[1 << 20];
    setvbuf(stdout, out, _IOFBF, sizeof out);

    printf("pitch before Initialize %u\n", (unsigned)GetWavelengthPitch());
    printf("Initialize %d\n", (int)Initialize("tristim-dump"));
    StoreUserObserver();
    StoreUserIlluminants();
    printf("pitch %u\n", (unsigned)GetWavelengthPitch());

    DumpWeightsAndWhitePoints();
    DumpCmfs();
    DumpSpectra();
    PrintList("observers", GetObserverListCount(), GetObserverItem);
    for (p = 0; p < kPitchCount; ++p) {
        char name[32];
        sprintf(name, "capabilities %d", kPitches[p]);
        printf("MakeCapabilityList %d %d\n", kPitches[p], (int)MakeCapabilityList(kPitches[p]));
        PrintList(name, GetIlluminantListCount(), GetIlluminantItem);
    }
    SetWavelengthPitch(10);
    printf("pitch %u\n", (unsigned)GetWavelengthPitch());
    return fflush(stdout) == 0 ? 0 : 1;
}
