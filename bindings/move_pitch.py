"""The other process of the bindings' sharing tests: moves the current pitch of
a block as fast as it can until it is killed, or watches it move.

    move_pitch.py [PITCH ...]   set the pitches in turn (default 1 10 5), again
                                and again; prints "moving" once it has set one
    move_pitch.py --watch N     read the pitch until N different values were
                                seen (or 10,000,000 reads); prints those seen

It loads the library named by TRISTIM_LIBRARY, bare (no binding), so its
block is the one TRISTIM_SHARED_BLOCK names: unset or empty, the user's
default block; a name, the user's block of that name.
"""

import ctypes
import os
import sys

lib = ctypes.CDLL(os.environ["TRISTIM_LIBRARY"])
lib.GetWavelengthPitch.restype = ctypes.c_uint32

if sys.argv[1:2] == ["--watch"]:
    wanted = int(sys.argv[2])
    seen = set()
    for _ in range(10_000_000):
        seen.add(lib.GetWavelengthPitch())
        if len(seen) >= wanted:
            break
    print(" ".join(str(p) for p in sorted(seen)), flush=True)
    sys.exit(0)

pitches = [int(p) for p in sys.argv[1:]] or [1, 10, 5]
lib.SetWavelengthPitch(pitches[0])
print("moving", flush=True)
while True:
    for pitch in pitches:
        lib.SetWavelengthPitch(pitch)
