/* A downstream host of an installed tristim: prints the D65 / 2 degree white
 * point and fails unless it is the published one. Built by the packaging step
 * against each way tristim is delivered (CMake package, pkg-config, Debian
 * packages, the Windows archive with either import library). The build passes
 * TRISTIM_EXPECTED_VERSION, the version the package itself claims, which must
 * be the header's. On Windows it also reads the DLL's version resource. */
#include <stdio.h>
#include <string.h>

#include <tristim.h>

#ifdef _WIN32
#include <wchar.h>
#include <windows.h>
#endif

#define STRINGIFY2(x) #x
#define STRINGIFY(x) STRINGIFY2(x)
#define HEADER_VERSION                                                           \
    STRINGIFY(TRISTIM_VERSION_MAJOR) "." STRINGIFY(TRISTIM_VERSION_MINOR) "." \
    STRINGIFY(TRISTIM_VERSION_RELEASE)

#ifdef _WIN32
/* The file and product version of the tristim.dll this process loaded. */
static int CheckVersionResource(void) {
    wchar_t path[MAX_PATH];
    if (GetModuleFileNameW(GetModuleHandleW(L"tristim.dll"), path, MAX_PATH) == 0) return 0;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    static char info[8192];
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    if (size == 0 || size > sizeof info || !GetFileVersionInfoW(path, 0, size, info) ||
        !VerQueryValueW(info, L"\\", (void **)&fixed, &length)) {
        fprintf(stderr, "tristim.dll has no version resource\n");
        return 0;
    }
    char text[64];
    snprintf(text, sizeof text, "%u.%u.%u", (unsigned)HIWORD(fixed->dwFileVersionMS),
             (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS));
    const int same_product = fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
                             fixed->dwProductVersionLS == fixed->dwFileVersionLS;
    printf("tristim.dll version resource %s\n", text);
    if (strcmp(text, HEADER_VERSION) != 0 || !same_product) {
        fprintf(stderr, "tristim.dll says %s, the header %s\n", text, HEADER_VERSION);
        return 0;
    }
    static const wchar_t *const kStrings[] = {L"FileVersion", L"ProductVersion", L"FileDescription",
                                              L"LegalCopyright"};
    for (size_t i = 0; i < sizeof kStrings / sizeof kStrings[0]; ++i) {
        wchar_t key[96];
        swprintf(key, 96, L"\\StringFileInfo\\040904B0\\%ls", kStrings[i]);
        wchar_t *value = NULL;
        if (!VerQueryValueW(info, key, (void **)&value, &length) || length <= 1) {
            fprintf(stderr, "tristim.dll's version resource has no %ls\n", kStrings[i]);
            return 0;
        }
        printf("  %ls: %ls\n", kStrings[i], value);
        char narrow[64] = "";
        for (size_t k = 0; k + 1 < sizeof narrow && value[k] != 0; ++k) {
            narrow[k] = value[k] < 128 ? (char)value[k] : '?';
            narrow[k + 1] = 0;
        }
        if (i < 2 && strcmp(narrow, HEADER_VERSION) != 0) {
            fprintf(stderr, "tristim.dll's %ls is %s, the header's %s\n", kStrings[i], narrow,
                    HEADER_VERSION);
            return 0;
        }
    }
    return 1;
}
#endif

int main(void) {
    if (strcmp(TRISTIM_EXPECTED_VERSION, HEADER_VERSION) != 0) {
        fprintf(stderr, "the package says version %s, tristim.h %s\n", TRISTIM_EXPECTED_VERSION,
                HEADER_VERSION);
        return 1;
    }
    if (Initialize("") != 1) {
        fprintf(stderr, "Initialize failed\n");
        return 1;
    }
    const XyzTriple *white = GetWhitePoint(1, 4);
    if (white == NULL) {
        fprintf(stderr, "no white point for D65 / 2 degree\n");
        return 1;
    }
    printf("tristim %s: D65 / 2 degree white point %.3f %.3f %.3f\n", HEADER_VERSION, white->X,
           white->Y, white->Z);
    /* The published values, exactly: the library hands out the table's own. */
    if (white->X != 95.047 || white->Y != 100.0 || white->Z != 108.883) {
        fprintf(stderr, "expected 95.047 100 108.883\n");
        return 1;
    }
#ifdef _WIN32
    if (!CheckVersionResource()) return 1;
#endif
    return 0;
}
