"""What the documented commands write into the tree is ignored by git, unless it is committed."""

from __future__ import annotations

import re
import shutil
import subprocess

import pytest

from conftest import REPO

DOCUMENTS = ("README.md", "bindings/README.md")
# Outputs named in a command: -o FILE, mcs's -out:FILE, > FILE (not "->"), a copy into ".", a virtual
# environment; FILE.svg in capitals stands for any name.
OUTPUTS = re.compile(r"(?:\s-o |-out:|(?<!-)> )(?![A-Z]+\.)([\w./-]+\.\w+)|cp [\w./-]+/([\w.]+) \.\s|"
                     r"python3 -m venv [\w-]+ ([\w.]+)")


def _git(*args: str) -> subprocess.CompletedProcess:
    return subprocess.run(["git", "-C", str(REPO), *args], capture_output=True, text=True)


def test_every_file_a_documented_command_writes_is_ignored_or_committed():
    if shutil.which("git") is None or _git("rev-parse").returncode != 0:
        pytest.skip("not a git checkout")
    written = sorted({next(g if i < 2 else g + "/" for i, g in enumerate(m.groups()) if g) for name in DOCUMENTS
                      for m in OUTPUTS.finditer((REPO / name).read_text(encoding="utf-8"))})  # a venv is a folder
    assert {".venv/", "cmf.png", "spectra.svg", "Tristim.dll", "Tristim.dll.config", "Sample.exe"} <= set(written)
    committed = set(_git("ls-files", *written).stdout.split())
    loose = [path for path in written if path not in committed and _git("check-ignore", "-q", path).returncode != 0]
    assert loose == []
