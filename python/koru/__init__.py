"""KoruControl's studies for Python: sweeps, designs, solves and coil selections of the cooling-coil
rating engine into pandas data frames, and results files read and written at C++ speed.

Every study is the one koru-sweep runs for the same options, and a frame written with
write_results is byte for byte the file koru-sweep writes. Bad values are refused with
ValueError, files that cannot be read or written with OSError, in koru-sweep's own words.
"""

import os
import tempfile

import numpy as np
import pandas as pd

from . import _native

__version__ = _native.VERSION

#: The ten columns of a results file, in file order.
COLUMNS = ("ma", "Qai", "Vfi", "DBi", "WBi", "te", "Qt", "Qs", "DBo", "WBo")
_PLAIN_HEADER = ", ".join(COLUMNS)

__all__ = ["COLUMNS", "compare", "design", "points", "read_results", "select", "solve", "summary", "sweep",
           "units", "write_results", "__version__"]


def _number(value, what):
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise ValueError(f"{what}: {value!r} is not a number")
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    # The shortest text that reads back as the same double.
    return repr(float(value))


def _vary_words(vary, counted):
    words = []
    for name, values in (vary or {}).items():
        values = tuple(values) if isinstance(values, (tuple, list)) else (values,)
        if counted and len(values) != 3:
            raise ValueError(f"vary {name}: give (start, end, count)")
        if not counted and len(values) != 2:
            raise ValueError(f"vary {name}: a design samples a range: give (start, end)")
        words += ["--vary", f"{name}=" + ":".join(_number(v, f"vary {name}") for v in values)]
    return words


def _common_words(model, units, jobs):
    words = []
    if model is not None:
        words += ["--model", str(model)]
    if units is not None:
        words += ["--units", str(units)]
    if jobs is not None:
        words += ["--jobs", _number(jobs, "jobs")]
    return words


def _labels_from_header(header):
    labels = {}
    for field in header.strip().split(","):
        name, _, unit = field.strip().partition("[")
        labels[name.strip()] = unit.rstrip("]").strip() or None
    return labels


def _frame(values, rows, header, default_labels):
    frame = pd.DataFrame(values[:rows], columns=list(COLUMNS), copy=False)
    # None for a file without one, such as a shard's, which write_results then writes without.
    frame.attrs["header"] = header.rstrip("\r\n") or None
    named = _labels_from_header(header)
    frame.attrs["units"] = {c: named.get(c) or default_labels[i] for i, c in enumerate(COLUMNS)}
    return frame


_ENGINE_LABELS = ("kg/s", "m\u00b3/s", "m/s", "\u00b0C", "\u00b0C", "\u00b0C", "kW", "kW", "\u00b0C", "\u00b0C")


def _run(words, progress):
    bar = None
    callback = None
    if progress:
        from tqdm import tqdm
        bar = tqdm(unit=" points")

        def callback(done, total):
            bar.total = total
            bar.n = done
            bar.refresh()
    try:
        out = _native.run_study(words, callback)
        if bar is not None:
            bar.total = out["points"]
            bar.n = out["rows"]
    finally:
        if bar is not None:
            bar.close()
    rows = out["rows"]
    frame = _frame(out["values"], rows, out["header"], _ENGINE_LABELS)
    failed = out["failed"]
    codes = np.full(rows, -1, dtype=np.int32)
    reasons = sorted(set(failed["reasons"]))
    if failed["points"]:
        codes[np.asarray(failed["points"], dtype=np.int64)] = [reasons.index(r) for r in failed["reasons"]]
    # A category per reason: failed points are few, and rated ones hold no object at all.
    frame["reason"] = pd.Categorical.from_codes(codes, categories=reasons)
    for key in ("model", "status", "jobs", "description", "solve"):
        if key in out and out[key] != "":
            frame.attrs[key] = out[key]
    frame.attrs["failed"] = len(failed["points"])
    if out["interrupted"]:
        stop = KeyboardInterrupt(f"stopped after {rows} of {out['points']} points; "
                                 "the points rated are in this exception's frame")
        stop.frame = frame
        raise stop
    return frame


def sweep(vary=None, *, model=None, units=None, jobs=None, progress=False):
    """Rates the engine at every point of a grid, as `koru-sweep --vary ...` does.

    vary: {"vf": (2, 5, 4), "dbi": (25, 35, 3)}: each input's start, end and count, the first
        the outermost loop. Names are vf, dbi, wbi, te or the table's names. None: the default
        grid (face velocity from 2 to 5 m/s, 4 values).
    model: the engine's coil model; units: None for the engine's (the plain header), "si" or
        "ip" for the results, and the values given, in that set; jobs: workers (None: the
        processors this process may use); progress: a tqdm bar.

    Returns a DataFrame of the ten columns and "reason", the engine's reason for each point it
    could not rate (its line holds the engine's zeros). attrs["units"] names each column's unit.
    Ctrl-C stops the run within a second: the KeyboardInterrupt carries the rated points as
    its ``frame``.
    """
    return _run(_vary_words(vary, True) + _common_words(model, units, jobs), progress)


def design(kind="lhs", *, samples=None, seed=None, vary=None, model=None, units=None, jobs=None, progress=False):
    """Rates the engine at the points of a sampling design, as `koru-sweep --design ...` does.

    kind: "lhs", "random" or "sobol"; samples: the number of points; seed: the generator's seed
    (None: the kind's default); vary: {"vf": (1.5, 4.5), "te": (3, 9)}, each sampled input's
    range. The other arguments and the frame are those of sweep(); attrs["description"] is
    what the design samples, the seed included.
    """
    words = ["--design", str(kind)]
    if samples is not None:
        words += ["--samples", _number(samples, "samples")]
    if seed is not None:
        words += ["--seed", _number(seed, "seed")]
    return _run(words + _vary_words(vary, False) + _common_words(model, units, jobs), progress)


def points(frame_or_path, *, model=None, units=None, jobs=None, progress=False):
    """Rates the engine at a list of points, as `koru-sweep --points FILE` does.

    frame_or_path: a CSV file whose header names the inputs (vf, dbi, wbi, te), or a DataFrame
    with such columns, in the units given (None: the engine's).
    """
    if isinstance(frame_or_path, pd.DataFrame):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "points.csv")
            frame_or_path.to_csv(path, index=False)
            return points(path, model=model, units=units, jobs=jobs, progress=progress)
    return _run(["--points", os.fspath(frame_or_path)] + _common_words(model, units, jobs), progress)


def solve(find, target, *, vary=None, model=None, units=None, jobs=None, progress=False):
    """At every point of a grid, finds the value of one input at which a result meets a target,
    as `koru-sweep --solve NAME=LOW:HIGH --target COLUMN=VALUE` does.

    find: {"vf": (0.5, 5)}, the input solved for and its range; target: {"Qt": 45}, a column of
    Qt, Qs, DBo or WBo and its value; vary: the grid of the other inputs, as for sweep().
    A point whose range does not reach the target is a failed point, with its reason.
    attrs["solve"] says how many points were solved.
    """
    words = []
    for name, (low, high) in find.items():
        words += ["--solve", f"{name}={_number(low, 'find')}:{_number(high, 'find')}"]
    for column, value in target.items():
        words += ["--target", f"{column}={_number(value, 'target')}"]
    return _run(words + _vary_words(vary, True) + _common_words(model, units, jobs), progress)


def select(need, *, at=None, max_vf=None, units=None):
    """Ranks the catalogue's coils that meet a need, as `koru-sweep --select` does.

    need: {"Qt": 45} and/or {"Qs": 30}; at: {"dbi": 27, "wbi": 19, "te": 5}, the entering air
    and suction; max_vf: the highest face velocity allowed. Returns koru-sweep's selection table
    as a DataFrame, its headline in attrs["headline"].
    """
    import io
    words = []
    for column, value in need.items():
        words += ["--need", f"{column}={_number(value, 'need')}"]
    if at:
        words += ["--at", ",".join(f"{k}={_number(v, 'at ' + k)}" for k, v in at.items())]
    if max_vf is not None:
        words += ["--max-vf", _number(max_vf, "max_vf")]
    if units is not None:
        words += ["--units", str(units)]
    out = _native.run_selection(words)
    frame = pd.read_csv(io.StringIO(out["csv"]), keep_default_na=False)
    frame.attrs["headline"] = out["headline"]
    return frame


def read_results(path, *, jobs=None):
    """Reads a results file (SI or inch-pound, or a shard without a header) with the block reader
    koru-sweep's reports use, on every processor (jobs: how many).

    Returns the ten columns; attrs["units"] names their units. A line that is not ten numbers is
    refused with ValueError naming its line number.
    """
    out = _native.read_results(os.fspath(path), jobs)
    values = out["values"]
    return _frame(values, values.shape[0], out["header"], out["labels"])


def write_results(frame, path):
    """Writes a frame's ten columns as a results file through the program's one writer: the file
    is replaced whole, or left as it was when the write fails. The header and decimals are those
    of the frame's units (attrs["header"], as sweep() and read_results() give it; None for none,
    as in a shard's file): the file is byte for byte the one koru-sweep writes for the same points.
    """
    missing = [c for c in COLUMNS if c not in frame.columns]
    if missing:
        raise ValueError("write_results: the frame lacks the columns " + ", ".join(missing))
    values = frame.loc[:, list(COLUMNS)].to_numpy(dtype=np.float64)
    _native.write_results(values, frame.attrs.get("header", _PLAIN_HEADER) or "", os.fspath(path))


def _as_path(frame_or_path, folder):
    if isinstance(frame_or_path, pd.DataFrame):
        path = os.path.join(folder, "results.csv")
        write_results(frame_or_path, path)
        return path
    return os.fspath(frame_or_path)


def summary(frame_or_path, *, jobs=None):
    """Each column's minimum, mean and maximum and the correlations (Pearson's and Spearman's)
    of each varied input with each result, as `koru-sweep --summary` gives them. Failed points
    are left out. Figures are in the file's units, rounded as koru-sweep's table is not: the
    frame holds them whole.
    """
    with tempfile.TemporaryDirectory() as folder:
        out = _native.summary(_as_path(frame_or_path, folder), jobs)
    table = pd.DataFrame({"unit": out["labels"], "min": out["min"], "mean": out["mean"], "max": out["max"]},
                         index=pd.Index(list(COLUMNS), name="column"))
    for v, name in enumerate(out["varied"]):
        table["pearson_" + name] = out["pearson"][v]
        table["spearman_" + name] = out["spearman"][v]
    table.attrs["rows"] = out["rows"]
    table.attrs["failed"] = out["failed"]
    return table


def compare(a, b, *, tol=None, units=None, jobs=None):
    """Two results files (or frames) compared point by point, as `koru-sweep --compare A B` does:
    points paired by their inputs, each result's difference B - A measured against tol.

    tol: {"Qt": 0.05, "Qs": "1%"}, a column's limit in its unit or as a percentage of A's value;
    a result without one must match exactly. units: the reporting units (None: A's).
    Returns one row per shared point: the inputs, "d" and each result's difference (empty for a
    point failed in either file) and its status ("within", "outside", "failed in A", "failed in
    B", "failed in both"). attrs holds the counts (shared, only_a, only_b, points_outside ...),
    each result's largest and mean differences under "columns", and the units.
    """
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "b"))
        words = [_as_path(a, folder), _as_path(b, os.path.join(folder, "b"))]
        for column, limit in (tol or {}).items():
            text = limit if isinstance(limit, str) else _number(limit, f"tol {column}")
            words += ["--tol", f"{column}={text}"]
        words += _common_words(None, units, jobs)
        out = _native.run_comparison(words)
    inputs = ("Vfi", "DBi", "WBi", "te")
    results = ("ma", "Qai", "Qt", "Qs", "DBo", "WBo")
    frame = pd.DataFrame(out["inputs"], columns=list(inputs), copy=False)
    for k, name in enumerate(results):
        frame["d" + name] = out["differences"][:, k]
    frame["status"] = pd.Categorical.from_codes(
        out["status"], categories=["within", "outside", "failed in A", "failed in B", "failed in both"])
    for key in ("rows_a", "rows_b", "shared", "only_a", "only_b", "compared", "failed_a", "failed_b", "failed_both",
                "points_outside"):
        frame.attrs[key] = out[key]
    frame.attrs["columns"] = out["columns"]
    frame.attrs["units"] = dict(zip(COLUMNS, out["labels"]))
    return frame


def units():
    """Every unit of every quantity the program knows, as `koru-sweep --list-units` lists them:
    the quantity, the unit's label (as --unit and the headers spell it), its plain name, and its
    factor and offset from the engine's unit."""
    import io
    names = ["type", "quantity", "caption", "index", "label", "name", "format", "factor", "offset"]
    return pd.read_csv(io.StringIO(_native.units_listing()), sep="\t", names=names, keep_default_na=False)
