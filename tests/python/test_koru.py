"""The koru module against koru-sweep: every expected value comes from a file or a message that
koru-sweep itself writes in the test, or from pandas reading that file."""

import ast
import inspect
import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import koru

KORU_SWEEP = os.environ.get("KORU_SWEEP", "koru-sweep")


def koru_sweep(*args, check=True):
    done = subprocess.run([KORU_SWEEP, *args], capture_output=True, text=True)
    if check and done.returncode not in (0, 1):
        raise AssertionError(f"koru-sweep {' '.join(args)}: {done.stderr}")
    return done


def reference(tmp_path, name, *args):
    path = tmp_path / name
    koru_sweep(*args, "-o", str(path))
    return path.read_bytes()


STUDIES = [
    ("grid", lambda: koru.sweep(vary={"vf": (2, 5, 4), "dbi": (25, 35, 5)}),
     ["--vary", "vf=2:5:4", "--vary", "dbi=25:35:5"]),
    ("design", lambda: koru.design("lhs", samples=200, seed=7, vary={"vf": (1.5, 4.5), "te": (3, 9)}),
     ["--design", "lhs", "--samples", "200", "--seed", "7", "--vary", "vf=1.5:4.5", "--vary", "te=3:9"]),
    ("sobol", lambda: koru.design("sobol", samples=64, vary={"dbi": (24, 32), "wbi": (16, 20)}, jobs=1),
     ["--design", "sobol", "--samples", "64", "--vary", "dbi=24:32", "--vary", "wbi=16:20", "-j", "1"]),
    ("solve", lambda: koru.solve({"vf": (0.5, 5)}, {"Qt": 45}, vary={"dbi": (25, 35, 11)}),
     ["--vary", "dbi=25:35:11", "--solve", "vf=0.5:5", "--target", "Qt=45"]),
    ("inch-pound grid", lambda: koru.sweep(vary={"vf": (393.7, 590.6, 3), "dbi": (77, 86, 3)}, units="ip"),
     ["--units", "ip", "--vary", "vf=393.7:590.6:3", "--vary", "dbi=77:86:3"]),
    ("failed points", lambda: koru.sweep(vary={"wbi": (15, 30, 4), "dbi": (20, 26, 3)}, model="KC-6R-1000"),
     ["--vary", "wbi=15:30:4", "--vary", "dbi=20:26:3", "--model", "KC-6R-1000"]),
]


@pytest.mark.parametrize("name,study,args", STUDIES, ids=[s[0] for s in STUDIES])
def test_written_study_is_koru_sweeps_file(tmp_path, name, study, args):
    frame = study()
    koru.write_results(frame, tmp_path / "py.csv")
    assert (tmp_path / "py.csv").read_bytes() == reference(tmp_path, "ks.csv", *args)


def test_failed_points_carry_the_engines_reason(tmp_path):
    frame = koru.sweep(vary={"wbi": (15, 30, 4), "dbi": (20, 26, 3)})
    said = koru_sweep("--vary", "wbi=15:30:4", "--vary", "dbi=20:26:3", "-o", str(tmp_path / "f.csv")).stderr
    # "5 points failed ...; the first, line 8 of f.csv (...): REASON"
    count = int(said.split("koru-sweep: ")[1].split()[0])
    line = int(said.split("the first, line ")[1].split()[0])
    reason = said.split("): ", 1)[1].splitlines()[0]
    failed = frame[frame["reason"].notna()]
    assert len(failed) == count == frame.attrs["failed"]
    assert failed.index[0] == line - 2  # after the header, from 1
    assert failed["reason"].iloc[0] == reason
    assert (failed[["ma", "Qt", "Qs"]] == 0).all().all()
    assert frame["reason"].isna().sum() == len(frame) - count


def test_units_are_named_in_attrs(tmp_path):
    frame = koru.sweep(vary={"vf": (393.7, 590.6, 3)}, units="ip")
    header = (tmp_path / "h.csv")
    koru_sweep("--units", "ip", "--vary", "vf=393.7:590.6:3", "-o", str(header))
    named = header.read_text(encoding="utf-8").splitlines()[0]
    expected = {f.split("[")[0].strip(): f.split("[")[1].rstrip("]") for f in named.split(", ")}
    assert frame.attrs["units"] == expected
    assert list(frame.columns[:10]) == list(expected)


@pytest.mark.parametrize("args,header", [
    (["--units", "ip", "--vary", "vf=393.7:590.6:3", "--vary", "te=40:45:2"], 0),
    (["--vary", "vf=2:5:4", "--vary", "dbi=25:35:3", "--shard", "2/2"], None),  # a shard: no header
])
def test_read_results_gives_the_numbers_pandas_reads(tmp_path, args, header):
    path = tmp_path / "r.csv"
    koru_sweep(*args, "-o", str(path))
    frame = koru.read_results(path)
    expected = pd.read_csv(path, skipinitialspace=True, header=header, encoding="utf-8")
    assert frame.shape == expected.shape
    np.testing.assert_array_equal(frame.to_numpy(), expected.to_numpy())
    koru.write_results(frame, tmp_path / "again.csv")
    assert (tmp_path / "again.csv").read_bytes() == path.read_bytes()


def test_read_results_refuses_a_broken_line_by_its_number(tmp_path):
    path = tmp_path / "broken.csv"
    koru_sweep("--vary", "vf=2:5:4", "-o", str(path))
    lines = path.read_bytes().split(b"\r\n")
    lines[2] = b"4.1, 3.0, garbage"
    path.write_bytes(b"\r\n".join(lines))
    with pytest.raises(ValueError, match="line 3"):
        koru.read_results(path)


@pytest.mark.parametrize("call,args", [
    (lambda: koru.sweep(vary={"vf": (2, 5, 0)}), ["--vary", "vf=2:5:0"]),
    (lambda: koru.sweep(vary={"vf": (5, 2, 3), "speed": (1, 2, 2)}), ["--vary", "vf=5:2:3", "--vary", "speed=1:2:2"]),
    (lambda: koru.sweep(model="KC-9R-9000"), ["--model", "KC-9R-9000"]),
    (lambda: koru.design("lhs", samples=0, vary={"vf": (2, 5)}), ["--design", "lhs", "--samples", "0", "--vary", "vf=2:5"]),
    (lambda: koru.solve({"vf": (5, 0.5)}, {"Qt": 45}, vary={"dbi": (25, 35, 3)}),
     ["--vary", "dbi=25:35:3", "--solve", "vf=5:0.5", "--target", "Qt=45"]),
    (lambda: koru.select({"Qt": -3}), ["--select", "--need", "Qt=-3"]),
])
def test_bad_values_are_refused_in_koru_sweeps_words(tmp_path, call, args):
    said = koru_sweep(*args, "-o", str(tmp_path / "x.csv"), check=False)
    assert said.returncode == 2
    words = said.stderr.splitlines()[0].removeprefix("koru-sweep: ")
    with pytest.raises(ValueError) as refused:
        call()
    assert str(refused.value) == words


def test_files_that_cannot_be_read_or_written_are_oserrors(tmp_path):
    with pytest.raises(OSError, match="No such file"):
        koru.read_results(tmp_path / "none.csv")
    frame = koru.sweep(vary={"vf": (2, 5, 2)})
    with pytest.raises(OSError):
        koru.write_results(frame, tmp_path)
    with pytest.raises(OSError, match="folder does not exist"):
        koru.write_results(frame, tmp_path / "no" / "r.csv")


def test_a_frame_that_cannot_be_written_leaves_the_file_as_it_was(tmp_path):
    path = tmp_path / "kept.csv"
    path.write_bytes(b"the user's own\r\n")
    frame = koru.sweep(vary={"vf": (2, 5, 3)})
    frame.loc[1, "Qt"] = np.nan
    with pytest.raises(ValueError, match="row 1, column Qt"):
        koru.write_results(frame, path)
    with pytest.raises(ValueError, match="lacks the columns Qs"):
        koru.write_results(frame.drop(columns="Qs"), path)
    assert path.read_bytes() == b"the user's own\r\n"


def test_summary_is_koru_sweeps_to_its_decimals(tmp_path):
    path = tmp_path / "lhs.csv"
    koru_sweep("--design", "lhs", "--samples", "300", "--seed", "3", "--vary", "vf=1.5:4.5", "--vary", "te=3:9",
               "-o", str(path))
    koru_sweep("--summary", str(path), "-o", str(tmp_path / "summary.csv"))
    expected = pd.read_csv(tmp_path / "summary.csv", index_col="column", dtype=str, keep_default_na=False,
                           encoding="utf-8")
    for given in (path, koru.read_results(path)):
        table = koru.summary(given)
        assert list(table.columns) == list(expected.columns)
        assert list(table["unit"]) == list(expected["unit"])
        for column in expected.columns[1:]:
            for row, text in expected[column].items():
                value = table.loc[row, column]
                if text == "":
                    assert np.isnan(value), (row, column)
                    continue
                # koru-sweep writes each figure rounded to the decimals it shows; the frame holds it whole.
                decimals = len(text.split(".")[1]) if "." in text else 0
                assert abs(value - float(text)) <= 0.5 * 10**-decimals + 1e-12, (row, column, value, text)


def test_select_is_koru_sweeps_selection(tmp_path):
    koru_sweep("--select", "--need", "Qt=45", "--at", "dbi=27,wbi=19,te=5", "-o", str(tmp_path / "sel.csv"))
    expected = pd.read_csv(tmp_path / "sel.csv", keep_default_na=False, encoding="utf-8")
    frame = koru.select({"Qt": 45}, at={"dbi": 27, "wbi": 19, "te": 5})
    pd.testing.assert_frame_equal(frame, expected)


def test_points_from_a_frame_are_koru_sweeps_point_list(tmp_path):
    listed = pd.DataFrame({"vf": [2.0, 3.5, 2.75], "dbi": [26.0, 31.0, 28.5]})
    (tmp_path / "points.csv").write_text("vf,dbi\n2,26\n3.5,31\n2.75,28.5\n")
    koru.write_results(koru.points(listed), tmp_path / "py.csv")
    assert (tmp_path / "py.csv").read_bytes() == reference(tmp_path, "ks.csv", "--points", str(tmp_path / "points.csv"))


def test_units_lists_koru_sweeps_units():
    listed = koru_sweep("--list-units").stdout.splitlines()
    table = koru.units()
    assert list(table["label"]) == [line.split("\t")[4] for line in listed]
    assert {"MBh", "\u00b0F", "cfm", "fpm"} <= set(table["label"])


def test_version_is_the_programs():
    assert koru_sweep("--version").stdout.split()[-1] == koru.__version__


def test_the_stubs_give_every_function_its_arguments():
    stubs = ast.parse((Path(koru.__file__).parent / "__init__.pyi").read_text())
    stubbed = {f.name: f for f in stubs.body if isinstance(f, ast.FunctionDef)}
    public = {n for n in koru.__all__ if callable(getattr(koru, n))}
    assert set(stubbed) == public
    for name in public:
        given = stubbed[name].args
        names = [a.arg for a in given.posonlyargs + given.args + given.kwonlyargs]
        assert names == list(inspect.signature(getattr(koru, name)).parameters), name
        assert getattr(koru, name).__doc__, name


def test_a_run_lets_other_python_threads_go_on():
    ticks = []
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks.append(1)
            time.sleep(0.001)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        before = len(ticks)
        frame = koru.sweep(vary={"vf": (1, 5, 30), "dbi": (20, 35, 30), "te": (2, 8, 30)}, jobs=1)
        during = len(ticks) - before
    finally:
        done.set()
        counter.join()
    assert len(frame) == 27000
    # With the GIL held through the run the counter would not have ticked while it went on.
    assert during > 10


INTERRUPTED = r"""
import os, signal, sys, threading, koru
threading.Timer(1.0, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
try:
    koru.sweep(vary={"vf": (1, 5, 40), "dbi": (20, 35, 40), "wbi": (15, 20, 40), "te": (2, 8, 40)}, jobs=int(sys.argv[2]),
               progress=True)
    print("not stopped")
except KeyboardInterrupt as stop:
    koru.write_results(stop.frame, sys.argv[1])
    print(len(stop.frame))
"""


@pytest.mark.parametrize("jobs", [1, 2])
def test_ctrl_c_stops_a_run_and_keeps_what_was_rated(tmp_path, jobs):
    env = dict(os.environ, KORU_SWEEP=KORU_SWEEP)
    done = subprocess.run([sys.executable, "-c", INTERRUPTED, str(tmp_path / "part.csv"), str(jobs)],
                          capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stderr
    rows = int(done.stdout.strip())
    assert 0 < rows < 40**4
    assert "points" in done.stderr  # the progress bar
    # The rated points are the first of koru-sweep's file of the same grid, line for line: its
    # first 2,000 points are shard 1 of 1,280.
    first = koru_sweep("--vary", "vf=1:5:40", "--vary", "dbi=20:35:40", "--vary", "wbi=15:20:40", "--vary", "te=2:8:40",
                       "--shard", "1/1280", "-o", "-").stdout.splitlines()
    part = (tmp_path / "part.csv").read_text().splitlines()
    shown = min(rows, 2000) + 1
    assert part[:shown] == first[:shown]


def test_the_readme_example_runs_as_written(tmp_path):
    readme = Path(os.environ.get("KORU_README", Path(__file__).parents[2] / "README.md")).read_text(encoding="utf-8")
    example = readme.split("<!-- python example -->\n```python\n", 1)[1].split("```", 1)[0]
    env = dict(os.environ, MPLBACKEND="Agg")
    done = subprocess.run([sys.executable, "-c", example], cwd=tmp_path, capture_output=True, text=True, env=env,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("200 points, 0 failed; Qt in kW")
    assert (tmp_path / "lhs-Qt.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert (tmp_path / "lhs.csv").read_bytes() == reference(
        tmp_path, "ks.csv", "--design", "lhs", "--samples", "200", "--seed", "7",
        "--vary", "vf=1.5:4.5", "--vary", "dbi=24:34", "--vary", "te=3:9")


def test_compare_is_koru_sweeps_comparison(tmp_path):
    a, b = tmp_path / "a.csv", tmp_path / "b.csv"
    koru_sweep("--vary", "vf=2:5:4", "--vary", "dbi=25:35:3", "-o", str(a))
    # The other coil, and its points in another order: paired by their inputs all the same.
    koru_sweep("--vary", "dbi=25:35:3", "--vary", "vf=2:5:4", "--model", "KC-4R-1600", "-o", str(b))
    koru_sweep("--compare", str(a), str(b), "--tol", "Qt=40%", "--tol", "Qs=1.5", "-o", str(tmp_path / "d.csv"))
    expected = pd.read_csv(tmp_path / "d.csv", dtype=str, keep_default_na=False)
    for given in ((a, b), (koru.read_results(a), b)):
        frame = koru.compare(*given, tol={"Qt": "40%", "Qs": 1.5})
        assert list(frame.columns) == list(expected.columns)
        assert list(frame["status"]) == list(expected["status"])
        assert frame.attrs["points_outside"] == (expected["status"] != "within").sum()
        assert len(frame) == frame.attrs["shared"] == 12
        for column in expected.columns[:-1]:
            for value, text in zip(frame[column], expected[column]):
                # koru-sweep writes each figure rounded to the decimals it shows.
                decimals = len(text.split(".")[1])
                assert abs(value - float(text)) <= 0.5 * 10**-decimals + 1e-12, (column, value, text)
    with pytest.raises(ValueError) as refused:
        koru.compare(a, b, tol={"Vfi": 1})
    said = koru_sweep("--compare", str(a), str(b), "--tol", "Vfi=1", check=False)
    assert said.returncode == 2
    assert str(refused.value) == said.stderr.splitlines()[0].removeprefix("koru-sweep: ")
