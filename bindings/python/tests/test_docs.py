"""The plots and the validation report: every kind of figure comes out, the
same bytes every time, and the committed documents are what the commands
make today."""

from __future__ import annotations

import filecmp

import pytest

from conftest import REPO, SAMPLES, run_module

pytest.importorskip("matplotlib")

DOCS = REPO / "docs"
# The figures the binding's README shows, with the commands it gives for them.
README_FIGURES = {
    "weights-d65.svg": ["weights", "--observer", "1931", "--illuminant", "D65"],
    "samples-d65.svg": ["samples", str(SAMPLES), "--observer", "1931", "--illuminant", "D65"],
}


def plot(args, output=None):
    return run_module(["plot", *args] + (["-o", str(output)] if output else []))


@pytest.mark.parametrize("args", [
    ["weights", "--observer", "1964", "--illuminant", "A", "--pitch", "1"],
    ["cmf", "--observer", "1931", "--observer", "1964", "--pitch", "5"],
    ["spectrum", "--illuminant", "D65", "--illuminant", "F11"],
    ["samples", str(SAMPLES), "--illuminant", "A", "--pitch", "1"],
], ids=["weights", "cmf", "spectrum", "samples"])
@pytest.mark.parametrize("suffix", ["svg", "png"])
def test_every_figure_comes_out_the_same_every_time(tmp_path, args, suffix):
    from tristim.__main__ import main
    first, second = tmp_path / f"first.{suffix}", tmp_path / f"second.{suffix}"
    for output in (first, second):
        assert main(["plot", *args, "-o", str(output)]) == 0
    assert first.stat().st_size > 10000
    assert first.read_bytes() == second.read_bytes()
    if suffix == "svg":
        assert b"<dc:date>" not in first.read_bytes()


@pytest.mark.parametrize("args, output, code, says", [
    (["weights", "--illuminant", "D65"], None, 2, "-o/--output"),
    (["weights", "--illuminant", "D65"], "out.pdf", 2, "must end in .svg or .png"),
    (["weights", "--illuminant", "14", "--pitch", "1"], "out.svg", 1, "no weight set"),
    (["samples", "/nonexistent.csv"], "out.svg", 2, "No such file"),
])
def test_plot_errors(tmp_path, args, output, code, says):
    run = plot(args, tmp_path / output if output else None)
    assert run.returncode == code
    assert says in run.stderr


@pytest.mark.parametrize("name", sorted(README_FIGURES))
def test_readme_figures_are_current(tmp_path, name):
    run = plot(README_FIGURES[name], tmp_path / name)
    assert run.returncode == 0, run.stderr
    assert filecmp.cmp(tmp_path / name, DOCS / name, shallow=False), \
        f"docs/{name} is not what its command makes today: run it again (bindings/README.md)"


def test_the_validation_report_is_current(tmp_path):
    run = run_module([str(REPO / "tools" / "validation_report.py"), "--out", str(tmp_path)], script=True)
    assert run.returncode == 0, run.stderr
    made = sorted(p.relative_to(tmp_path) for p in tmp_path.rglob("*") if p.is_file())
    assert made == [p.relative_to(DOCS) for p in sorted(DOCS.rglob("*")) if p.is_file()
                    and p.name not in README_FIGURES and p.name != "README.md"]
    for path in made:
        assert (tmp_path / path).read_bytes() == (DOCS / path).read_bytes(), \
            f"docs/{path} is out of date: python3 tools/validation_report.py --library <libtristim.so.1>"
