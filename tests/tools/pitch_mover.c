/* Another process of the user, on the block TRISTIM_SHARED_BLOCK names, for
 * the tests that run the tristim program beside it:
 *   move       sets pitch 1 and 10 in turn as fast as it can; prints "moving"
 *              once it has set one, and runs until it is killed
 *   watch [N]  sets pitch 7, prints "watching", then reads the pitch until it
 *              reads another one, prints "moved to P" and exits; with N, after
 *              N reads at most (then printing "steady"), else until killed
 * Each line is flushed as it is printed, so a test can wait for it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tristim.h"

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "move") == 0) {
        SetWavelengthPitch(1);
        printf("moving\n");
        fflush(stdout);
        for (;;) {
            SetWavelengthPitch(10);
            SetWavelengthPitch(1);
        }
    }
    if ((argc == 2 || argc == 3) && strcmp(argv[1], "watch") == 0) {
        const long long reads = argc == 3 ? atoll(argv[2]) : -1;
        SetWavelengthPitch(7);
        printf("watching\n");
        fflush(stdout);
        for (long long i = 0; reads < 0 || i < reads; ++i) {
            const uint32_t pitch = GetWavelengthPitch();
            if (pitch != 7) {
                printf("moved to %u\n", (unsigned)pitch);
                return 0;
            }
        }
        printf("steady\n");
        return 0;
    }
    fprintf(stderr, "usage: pitch_mover move | watch [N]\n");
    return 2;
}
