"""The current pitch: the binding's own unless the user chose to share it, the
pitch the binding found put back, and the locale kept."""

from __future__ import annotations

import json

import tristim
from tristim import _native
from conftest import MOVER, run_python

# Stores sets of its own, reads every kind of answer once, then again and
# again while a second process moves the pitch of the block the binding would
# share if it shared the user's default one; reports the answers that differ.
READER = r'''
import json, os, subprocess, sys
import tristim
a = tristim.spectrum(1)
c = tristim.cmf(1, 1)
tristim.set_observer(10, range(360, 781), *[[0.0] * 20 + list(v) for v in (c.x, c.y, c.z)])
tristim.set_illuminant(40, a.wavelengths, a.values)   # derives sets for observers 1, 2 and 10
tristim.set_weights(5, 42, 1, (1, 2, 3), [i / 7 for i in range(421)], [0.5] * 421, [0.0] * 421)
tristim.set_weights(5, 42, 10, (3, 2, 1), [1.0] * 43, [i / 3 for i in range(43)], [0.25] * 43)
tristim.register_white_point(7, (95.0, 100.0, 108.0))
queries = [lambda k=k: tristim.weights(*k) for k in
           [(1, 4, 10), (2, 1, 1), (1, 40, 1), (1, 40, 10), (10, 40, 1), (2, 40, 10), (5, 42, 1), (5, 42, 10),
            (1, 14, 1)]]                                 # the last: no such set
queries += [lambda k=k: tristim.cmf(*k) for k in [(1, 1), (2, 5), (10, 1), (10, 5)]]  # (10, 5): none
queries += [lambda: tristim.white_point(1, 4, 1), lambda: tristim.white_point(2, 40, 10),
            lambda: tristim.white_point(1, 0)]

def outcome(query):
    try:
        return "answer", query()
    except LookupError:
        return "none", None
    except Exception as error:
        return "error", repr(error)

expected = [outcome(q) for q in queries]
report = {"environ": os.environ.get("TRISTIM_SHARED_BLOCK"), "asked": 0, "wrong": 0, "refused": 0}
default_block = dict(os.environ, TRISTIM_SHARED_BLOCK="")
moving = subprocess.Popen([sys.executable, MOVER], env=default_block, stdout=subprocess.PIPE, text=True)
try:
    assert moving.stdout.readline() == "moving\n"
    for _ in range(ROUNDS):
        for query, want in zip(queries, expected):
            got = outcome(query)
            report["asked"] += 1
            if got != want:
                report["refused" if want[0] == "answer" and got[0] != "answer" else "wrong"] += 1
    watch = subprocess.run([sys.executable, MOVER, "--watch", "2"], env=default_block, capture_output=True,
                           text=True)
    report["default_block_pitches"] = watch.stdout.split()
finally:
    moving.kill()
    moving.wait()
report["expected"] = [kind for kind, _ in expected]
print(json.dumps(report))
'''


def test_on_its_default_block_no_other_process_moves_what_the_binding_reads(spare_user):
    # TRISTIM_SHARED_BLOCK unset, as for a user who chose nothing. The reader
    # and the mover run as a user of their own, so that the mover flips that
    # user's default block as fast as it can without meeting any other test.
    rounds = 60
    code = f"MOVER = {spare_user.mover!r}\nROUNDS = {rounds}\n" + READER
    run = run_python(code, {"TRISTIM_SHARED_BLOCK": None}, user=spare_user)
    assert run.returncode == 0, run.stderr
    report = json.loads(run.stdout.split("\n")[-2])
    print(report)
    assert report["expected"] == ["answer"] * 8 + ["none"] + ["answer"] * 3 + ["none"] + ["answer"] * 3
    # The mover did move the user's default block.
    assert len(report["default_block_pitches"]) == 2 and set(report["default_block_pitches"]) <= {"1", "5", "10"}
    assert (report["asked"], report["wrong"], report["refused"]) == (rounds * 16, 0, 0)
    assert report["environ"] is None  # and the binding's choice is not passed on to child processes


def test_a_user_who_shares_reads_the_shared_pitch(named_block):
    # The binding then reads as any host does: what another process set.
    code = f'''
import subprocess, sys
import tristim
from tristim import _native
mover = subprocess.Popen([sys.executable, {str(MOVER)!r}, "1", "5"], stdout=subprocess.PIPE, text=True)
try:
    assert mover.stdout.readline() == "moving\\n"
    lib = _native.library()
    seen = set()
    for _ in range(10_000_000):
        seen.add(lib.GetWavelengthPitch())
        if {{1, 5}} <= seen:
            break
    print(sorted(seen))
finally:
    mover.kill()
    mover.wait()
'''
    run = run_python(code, {"TRISTIM_SHARED_BLOCK": named_block})
    assert run.returncode == 0, run.stderr
    assert {1, 5} <= set(json.loads(run.stdout))


def test_the_pitch_found_is_put_back():
    lib = _native.library()
    lib.SetWavelengthPitch(7)
    tristim.weights(1, 4, 1)
    tristim.cmf(2, 5)
    tristim.white_point(1, 4, 10)
    assert lib.GetWavelengthPitch() == 7
    lib.SetWavelengthPitch(10)


def test_start_up_keeps_the_pitch_and_the_locale(named_block):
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
    run = run_python(code, {"TRISTIM_SHARED_BLOCK": named_block, "LC_ALL": "",
                            "LANG": "C.UTF-8"})
    assert run.returncode == 0, run.stderr
    binding, bare = run.stdout.splitlines()
    assert binding == "3 C"
    assert bare.startswith("10 ") and "UTF-8" in bare


def test_threads_of_this_process_get_their_own_answers():
    # Without the binding's lock, threads asking at other pitches move the
    # pitch under each other and read the sets of another pitch.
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
