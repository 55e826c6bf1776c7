"""Shared set-up of the binding's tests.

TRISTIM_LIBRARY names the library under test and TRISTIM_PROGRAM the tristim
program built with it (the test command passes both). Every test process uses
a shared block of its own (TRISTIM_SHARED_BLOCK=private), so that other hosts
of the user cannot move the pitch under the tests; the test of a moving pitch
starts processes that share a named block among themselves.
"""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path
from typing import Dict, List, Optional

import pytest

REPO = Path(__file__).resolve().parents[3]
SAMPLES = REPO / "data" / "published" / "samples" / "cie_tcs_5nm.csv"
ASTM = REPO / "data" / "published" / "astm"

os.environ["TRISTIM_SHARED_BLOCK"] = "private"
if not os.environ.get("TRISTIM_LIBRARY"):
    default = REPO / "build" / "dev" / "libtristim.so.1"
    if default.exists():
        os.environ["TRISTIM_LIBRARY"] = str(default)


def program() -> str:
    path = os.environ.get("TRISTIM_PROGRAM") or str(REPO / "build" / "dev" / "tools" / "tristim" / "tristim")
    if not os.path.exists(path):
        pytest.fail(f"the tristim program is not at {path}: set TRISTIM_PROGRAM")
    return path


def _environment(env: Optional[Dict[str, str]]) -> Dict[str, str]:
    # Child interpreters import the same package as this one: the installed
    # one in the test command's virtual environment, the sources otherwise.
    import tristim
    full = dict(os.environ)
    full["PYTHONPATH"] = str(Path(tristim.__file__).resolve().parents[1]) + os.pathsep + full.get("PYTHONPATH", "")
    full.update(env or {})
    return full


def run_python(code: str, env: Optional[Dict[str, str]] = None, timeout: float = 120,
               cwd: Optional[Path] = None) -> subprocess.CompletedProcess:
    """Runs code in a fresh interpreter that imports this package."""
    return subprocess.run([sys.executable, "-c", code], env=_environment(env), capture_output=True, text=True,
                          timeout=timeout, stdin=subprocess.DEVNULL, cwd=cwd)


def run_module(args: List[str], script: bool = False) -> subprocess.CompletedProcess:
    """python3 -m tristim ARGS, or python3 SCRIPT ARGS."""
    return subprocess.run([sys.executable] + ([] if script else ["-m", "tristim"]) + args, env=_environment(None),
                          capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)


def read_csv_columns(path: Path) -> Dict[str, List[str]]:
    import csv
    with open(path, newline="") as stream:
        rows = list(csv.reader(stream))
    return {name: [row[i] for row in rows[1:]] for i, name in enumerate(rows[0])}
