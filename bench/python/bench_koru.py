#!/usr/bin/python3
"""The koru module on the headline file, side by side with its baselines in one run:

- koru.read_results of the N^4 grid's file (50^4: 6.25 million points) against
  pandas.read_csv(path, skipinitialspace=True, engine="c"), elapsed time, and the peak memory of
  each read (in a process of its own) against the frame's own size;
- koru.sweep of an M^4 grid (30^4) against koru-sweep -o of the same grid with the same workers.

Usage: PYTHONPATH=build/python bench/python/bench_koru.py [build] [N] [M] [jobs]
It prints the times and the ratios, and fails only on a ratio: read speed below
KORU_PY_MIN_READ_RATIO (10), read peak above KORU_PY_MAX_MEMORY_RATIO (1.3) times the frame,
sweep above KORU_PY_MAX_SWEEP_RATIO (1.2) times koru-sweep. Files go under TMPDIR and are deleted.
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
n = int(sys.argv[2]) if len(sys.argv) > 2 else 50
m = int(sys.argv[3]) if len(sys.argv) > 3 else 30
jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 2
koru_sweep = os.path.join(build, "bin", "koru-sweep")
env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"))


def grid(count):
    return ["--vary", f"vf=1:5:{count}", "--vary", f"dbi=20:35:{count}", "--vary", f"wbi=15:20:{count}",
            "--vary", f"te=2:8:{count}"]


# One read in a process of its own: its time, its peak resident memory and the frame's size.
READ = r"""
import resource, sys, time
kind, path = sys.argv[1], sys.argv[2]
import pandas as pd
import koru
start = time.perf_counter()
frame = koru.read_results(path) if kind == "koru" else pd.read_csv(path, skipinitialspace=True, engine="c")
took = time.perf_counter() - start
# The ten columns' own bytes, measured without selecting them: a selection would copy the frame.
size = int(sum(frame[c].memory_usage(index=False) for c in koru.COLUMNS))
print(took, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024, size, len(frame))
"""

SWEEP = r"""
import sys, time, koru
count, jobs = int(sys.argv[1]), int(sys.argv[2])
r = (1, 5, count), (20, 35, count), (15, 20, count), (2, 8, count)
start = time.perf_counter()
frame = koru.sweep(vary=dict(zip(("vf", "dbi", "wbi", "te"), r)), jobs=jobs)
print(time.perf_counter() - start, len(frame))
"""

# The interpreter with numpy, pandas and koru loaded and nothing read: what every read pays first.
IDLE = "import resource, pandas, koru; print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024)"


def python(*args):
    return subprocess.run([sys.executable, *args], capture_output=True, text=True, env=env, check=True).stdout.split()


failed = []


def check(name, ratio, limit, above):
    bad = ratio > limit if above else ratio < limit
    print(f"{name}: {ratio:.2f} (goal {'at most' if above else 'at least'} {limit})" + ("  FAILED" if bad else ""))
    if bad:
        failed.append(name)


with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, f"grid{n}.csv")
    subprocess.run([koru_sweep, *grid(n), "-o", path], check=True, capture_output=True)
    print(f"{n}^4 file: {os.path.getsize(path) / 1e6:.0f} MB")
    idle = int(python("-c", IDLE)[0])
    k_time, k_peak, k_size, k_rows = (float(x) for x in python("-c", READ, "koru", path))
    p_time, p_peak, p_size, p_rows = (float(x) for x in python("-c", READ, "pandas", path))
    assert k_rows == p_rows, (k_rows, p_rows)
    os.unlink(path)
    print(f"read_results {k_time:.2f} s, peak {k_peak / 1e6:.0f} MB; pandas.read_csv {p_time:.2f} s, "
          f"peak {p_peak / 1e6:.0f} MB; frame {k_size / 1e6:.0f} MB; interpreter with pandas {idle / 1e6:.0f} MB")
    check("read speed, pandas / koru", p_time / k_time, float(os.environ.get("KORU_PY_MIN_READ_RATIO", 10)), False)
    check("read peak over the interpreter's, / frame", (k_peak - idle) / k_size,
          float(os.environ.get("KORU_PY_MAX_MEMORY_RATIO", 1.3)), True)
    print(f"(read peak with the interpreter's, / frame: {k_peak / k_size:.2f})")

    out = os.path.join(folder, f"grid{m}.csv")
    start = time.perf_counter()
    subprocess.run([koru_sweep, *grid(m), "-j", str(jobs), "-o", out], check=True, capture_output=True)
    c_time = time.perf_counter() - start
    os.unlink(out)
    s_time, s_rows = (float(x) for x in python("-c", SWEEP, str(m), str(jobs)))
    assert s_rows == m**4
    print(f"{m}^4 with {jobs} workers: koru.sweep {s_time:.2f} s, koru-sweep -o {c_time:.2f} s")
    check("sweep, koru.sweep / koru-sweep -o", s_time / c_time, float(os.environ.get("KORU_PY_MAX_SWEEP_RATIO", 1.2)), True)

sys.exit(1 if failed else 0)
