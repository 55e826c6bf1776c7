/* A host written in C against the public header alone: it loads the shared
 * library at run time, resolves the 16 exports by name, and makes the calls a
 * measuring application makes. Exit status 0 when every check holds. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "tristim.h"

/* Checks run in one pass through main: resolve every export, initialise the library, then query
   and store through the resolved pointers. This counter ties the steps together: resolve and CHECK
   raise it without stopping, so one run reports every failed check. It is read after the last
   resolve, where a nonzero value ends the run, and again at the end for the exit status. */
static int failures;

/* The do/while (0) wrapper makes the macro a single statement, so it stays correct under an
   unbraced if. */
#define CHECK(cond)                                                    \
    do {                                                               \
        if (!(cond)) {                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                \
        }                                                              \
    } while (0)

/* ISO C has no conversion from an object pointer to a function pointer; the
 * bytes of the address are copied instead, as POSIX guarantees they agree. */
#define RESOLVE(lib, name) \
    name##_fn name##_;     \
    do {                   \
        void *p_ = resolve(lib, #name); \
        memcpy(&name##_, &p_, sizeof p_); \
    } while (0)

/* RESOLVE pastes _fn onto the export's name, so each typedef must be spelled exactly that way.
   dlsym returns no type, so a signature that differs from the header goes unnoticed until the call
   misbehaves. */
typedef int32_t (*Initialize_fn)(const char *);
typedef void (*GetWeightValue_fn)(int, int, XyzArrays *);
typedef int32_t (*SetWeightValue_fn)(int, int, int, const XyzTriple *, int, const XyzArrays *);
typedef const XyzTriple *(*GetWhitePoint_fn)(int, int);
typedef void (*SetWavelengthPitch_fn)(int);
typedef uint32_t (*GetWavelengthPitch_fn)(void);
typedef void (*GetCMF_fn)(int, XyzArrays *);
typedef int32_t (*SetCMF_fn)(int, const CmfRecord *);
typedef int32_t (*GetObserverListCount_fn)(void);
typedef int32_t (*GetObserverItem_fn)(int32_t, ListItem *);
typedef int32_t (*SetIlluminant_fn)(int, const IlluminantRecord *);
typedef void (*GetIlluminant_fn)(int, IlluminantRecord *);
typedef int32_t (*ClearUserIlluminant_fn)(int);
typedef int32_t (*MakeCapabilityList_fn)(int);
typedef int32_t (*GetIlluminantListCount_fn)(void);
typedef int32_t (*GetIlluminantItem_fn)(int32_t, ListItem *);

static void *resolve(void *lib, const char *name) {
    void *p = dlsym(lib, name);
    if (p == NULL) {
        fprintf(stderr, "missing export %s\n", name);
        ++failures;
    }
    return p;
}

int main(int argc, char **argv) {
    void *lib;
    if (argc != 2) {
        fprintf(stderr, "usage: c_host path/to/libtristim.so\n");
        return 2;
    }
    /* RTLD_NOW binds undefined functions at load, so a missing dependency fails here and not in a
       later call. RTLD_LOCAL keeps the exports out of the global scope. */
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    {
        /* RESOLVE expands to a declaration followed by a statement, so it needs a block around it
           and cannot be the body of an if. */
        RESOLVE(lib, Initialize);
        RESOLVE(lib, GetWeightValue);
        RESOLVE(lib, SetWeightValue);
        RESOLVE(lib, GetWhitePoint);
        RESOLVE(lib, SetWavelengthPitch);
        RESOLVE(lib, GetWavelengthPitch);
        RESOLVE(lib, GetCMF);
        RESOLVE(lib, SetCMF);
        RESOLVE(lib, GetObserverListCount);
        RESOLVE(lib, GetObserverItem);
        RESOLVE(lib, SetIlluminant);
        RESOLVE(lib, GetIlluminant);
        RESOLVE(lib, ClearUserIlluminant);
        RESOLVE(lib, MakeCapabilityList);
        RESOLVE(lib, GetIlluminantListCount);
        RESOLVE(lib, GetIlluminantItem);
        /* Past this point the pointers are called unchecked, so a null one must end the run here. */
        if (failures != 0) return 1;

        CHECK(Initialize_("") == 1);
        CHECK(GetWavelengthPitch_() == 10);
        {
            /* D65 under the 2 degree observer at 10 nm: 43 factors per channel
             * and the ASTM white point. */
            XyzArrays w;
            const XyzTriple *white;
            double sum = 0.0;
            int i;
            GetWeightValue_(1, 4, &w);
            CHECK(w.x != NULL && w.y != NULL && w.z != NULL);
            if (w.y != NULL) {
                for (i = 0; i < 43; ++i) sum += w.y[i];
                /* The y factors add up to the white point's Y of 100; the margin absorbs rounding
                   in the tabulated values. */
                CHECK(sum > 99.99 && sum < 100.01);
            }
            white = GetWhitePoint_(1, 4);
            CHECK(white != NULL && white->X == 95.047 && white->Y == 100.0 && white->Z == 108.883);
            /* 65537 is 65536 + 1 and 65540 is 65536 + 4, so this asks for observer 1 and
               illuminant 4 again. */
            GetWeightValue_(65537, 65540, &w); /* only the low 16 bits count */
            CHECK(w.x != NULL);
        }
        {
            ListItem item = {0, 0};
            CHECK(GetObserverListCount_() == 4);
            CHECK(GetObserverItem_(2, &item) == 1 && item.id == 2 && item.text_id == 40002);
            CHECK(GetIlluminantListCount_() == 28);
            /* Indexes start at 0, so 27 is the last of the 28 items. */
            CHECK(GetIlluminantItem_(27, &item) == 1 && item.id == 18 && item.text_id == 40118);
        }
        {
            /* A user illuminant: equal energy at 5 nm from 360 to 780 nm. */
            double values[85];
            IlluminantRecord rec;
            XyzArrays w;
            int i;
            /* (780 - 360) / 5 + 1 = 85 values, both ends included. */
            for (i = 0; i < 85; ++i) values[i] = 1.0;
            rec.kind = 3;
            rec.first_wavelength = 360;
            rec.last_wavelength = 780;
            rec.step = 5;
            rec.values = values;
            CHECK(SetIlluminant_(40, &rec) == 1);
            GetWeightValue_(1, 40, &w);
            /* At pitch 10 the weights fill indexes 0 to 42, so index 43 is the first one past them
               and must read 0. */
            CHECK(w.x != NULL && w.x[43] == 0.0);
            /* The left call runs first and removes the spectrum; the second finds nothing to clear
               and returns 0. */
            CHECK(ClearUserIlluminant_(40) == 1 && ClearUserIlluminant_(40) == 0);
        }
        {
            XyzArrays c;
            SetWavelengthPitch_(1);
            GetCMF_(1, &c);
            /* Values start at 380 nm, so at pitch 1 index 175 is 555 nm, where y peaks at 1. */
            CHECK(c.x != NULL && c.x[0] == 0.001368 && c.y[175] == 1.0);
            SetWavelengthPitch_(10);
            CHECK(MakeCapabilityList_(5) == 0);
        }
        (void)SetWeightValue_;
        (void)SetCMF_;
        (void)GetIlluminant_;
    }
    /* Addresses the library handed out die with it, so every check that reads them comes before
       this. */
    dlclose(lib);
    if (failures == 0) printf("c_host: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
