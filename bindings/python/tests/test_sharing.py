"""The shared current pitch: another process moving it while the binding reads,
the pitch the binding found put back, and the locale kept."""

from __future__ import annotations

import json
import os

import pytest

import tristim
from tristim import _native
from conftest import run_python

# A second process that moves the pitch of a named block until it is killed:
# "steady" every 0.2 ms through 1, 10, 5, 10; "fast" between 10 and 1 as fast
# as it can, so that a read can meet the pitch moved away and back.
MOVER = r'''
import ctypes, os, sys, time
lib = ctypes.CDLL(os.environ["TRISTIM_LIBRARY"])
mode = sys.argv[1]
pitches = {"steady": [1, 10, 5, 10], "fast": [10, 1]}[mode]
pause = 0.0002 if mode == "steady" else 0
print("moving", flush=True)
while True:
    for p in pitches:
        lib.SetWavelengthPitch(p)
        if pause:
            time.sleep(pause)
'''

# Reads sets while the mover runs and reports what came back.
READER = r'''
import json, os, subprocess, sys, time
import tristim
from tristim import _native
keys = [(1, 4, 10), (2, 1, 1), (1, 40, 10), (2, 40, 1)]
a = tristim.spectrum(1)
tristim.set_illuminant(40, a.wavelengths, a.values)
weights = {k: tristim.weights(*k) for k in keys}
cmfs = {p: tristim.cmf(1, p) for p in (1, 5)}
mover = subprocess.Popen([sys.executable, "-c", MOVER, MODE], stdout=subprocess.PIPE, text=True)
mover.stdout.readline()
report = {"right": 0, "wrong": 0, "unstable": 0, "pitches": [], "wrong_sets": []}
seen = set()
try:
    deadline = time.monotonic() + SECONDS
    while time.monotonic() < deadline:
        for k in keys:
            seen.add(int(_native.library().GetWavelengthPitch()))
            try:
                got = tristim.weights(*k)
                report["right" if got == weights[k] else "wrong"] += 1
                if got != weights[k]:
                    report["wrong_sets"].append([k, got.white_point, got.y[:3]])
            except tristim.PitchUnstableError:
                report["unstable"] += 1
        for p in (1, 5):
            try:
                got = tristim.cmf(1, p)
                report["right" if got == cmfs[p] else "wrong"] += 1
                if got != cmfs[p]:
                    report["wrong_sets"].append([p, got.y[:3]])
            except tristim.PitchUnstableError:
                report["unstable"] += 1
finally:
    mover.kill()
    mover.wait()
report["pitches"] = sorted(seen)
print(json.dumps(report))
'''


def read_while_moving(mode: str, seconds: float) -> dict:
    code = f"MOVER = {MOVER!r}\nMODE = {mode!r}\nSECONDS = {seconds}\n" + READER
    # The two processes share a block of their own, not the user's.
    run = run_python(code, {"TRISTIM_SHARED_BLOCK": f"pytest-mover-{os.getpid()}-{mode}"})
    assert run.returncode == 0, run.stderr
    report = json.loads(run.stdout)
    print(mode, report)
    return report


def test_a_pitch_moved_by_another_process_is_detected_and_asked_again():
    report = read_while_moving("steady", 1.5)
    assert report["pitches"] == [1, 5, 10]  # the mover did move it
    assert report["wrong"] == 0 and report["right"] > 1000
    assert report["unstable"] * 1000 <= report["right"]  # (a busy machine can hold the reader up)


def test_a_pitch_moved_away_and_back_never_gives_another_set():
    report = read_while_moving("fast", 1.5)
    assert report["wrong"] == 0 and report["right"] > 0


class PitchTakenAway:
    """The library as seen while another process sets pitch 5 right after every
    SetWavelengthPitch of this one."""

    def __init__(self, lib):
        self.lib, self.asked = lib, 0

    def SetWavelengthPitch(self, pitch):
        self.asked += 1
        self.lib.SetWavelengthPitch(pitch)
        self.lib.SetWavelengthPitch(5)

    def __getattr__(self, name):
        return getattr(self.lib, name)


@pytest.mark.parametrize("query", [lambda: tristim.weights(1, 4), lambda: tristim.cmf(2, 1)], ids=["weights", "cmf"])
def test_a_pitch_that_never_holds_is_an_error_after_a_few_tries(monkeypatch, query):
    lib = _native.library()
    taken = PitchTakenAway(lib)
    monkeypatch.setattr(_native, "_loaded", taken)
    with pytest.raises(tristim.PitchUnstableError):
        query()
    assert 0 < taken.asked <= 2 * 6 + 2 * 6  # (weights at 10 nm ask at 1 nm first)
    lib.SetWavelengthPitch(10)


def test_the_pitch_found_is_put_back():
    lib = _native.library()
    lib.SetWavelengthPitch(7)
    tristim.weights(1, 4, 1)
    tristim.cmf(2, 5)
    tristim.white_point(1, 4, 10)
    assert lib.GetWavelengthPitch() == 7
    lib.SetWavelengthPitch(10)


def test_start_up_keeps_the_pitch_and_the_locale():
    code = r'''
import ctypes, locale, os
lib = ctypes.CDLL(os.environ["TRISTIM_LIBRARY"])
lib.SetWavelengthPitch(3)
locale.setlocale(locale.LC_ALL, "C")
import tristim
tristim.observers()                      # loads and starts the library
print(lib.GetWavelengthPitch(), locale.setlocale(locale.LC_ALL))
lib.Initialize(b"")                      # what the binding undoes
print(lib.GetWavelengthPitch(), locale.setlocale(locale.LC_ALL))
'''
    run = run_python(code, {"TRISTIM_SHARED_BLOCK": f"pytest-start-{os.getpid()}", "LC_ALL": "",
                            "LANG": "C.UTF-8"})
    assert run.returncode == 0, run.stderr
    binding, bare = run.stdout.splitlines()
    assert binding == "3 C"
    assert bare.startswith("10 ") and "UTF-8" in bare


def test_threads_of_this_process_get_their_own_answers():
    # Without the binding's lock, threads asking at other pitches move the
    # pitch under each other and their queries give up.
    import threading
    expected = {k: tristim.weights(*k) for k in ((1, 4, 10), (2, 4, 1), (1, 1, 1), (2, 13, 10))}
    wrong = []

    def ask(key):
        for _ in range(100):
            try:
                if tristim.weights(*key) != expected[key]:
                    wrong.append(key)
            except Exception as error:  # noqa: BLE001  (a thread's error would be lost)
                wrong.append(error)

    threads = [threading.Thread(target=ask, args=(k,)) for k in list(expected) * 2]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert wrong == []
