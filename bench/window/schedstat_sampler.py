#!/usr/bin/env python3
"""Samples the scheduler's counters of some processes until SIGTERM.

usage: schedstat_sampler.py PERIOD_MS EVERY PID...
Each PERIOD_MS the main thread of each PID; each EVERY-th period all threads of each PID summed,
of every other process allowed exactly this program's processors (looked for each second), and
those processors' ticks (/proc/stat); each written when it moved:
  "monotonic_ms main PID run_ns runqueue_wait_ns"   (schedstat: on a processor, runnable waiting)
  "monotonic_ms all PID run_ns runqueue_wait_ns NAME"
  "monotonic_ms thread TID run_ns runqueue_wait_ns NAME"  (each thread of the PIDs given)
  "monotonic_ms cpus busy_ticks idle_ticks"         (USER_HZ ticks over the allowed processors)
"""
import os
import signal
import sys
import time


def counters(path):
    with open(path, "rb") as f:
        run, wait, _ = f.read(100).split()
    return int(run), int(wait)


def whole(pid, threads=None):
    run = wait = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            r, w = counters(f"/proc/{pid}/task/{tid}/schedstat")
        except (OSError, ValueError):
            continue
        run += r
        wait += w
        if threads is not None:
            threads.append((tid, (r, w)))
    return run, wait


def cpus(allowed):
    busy = idle = 0
    with open("/proc/stat") as f:
        for line in f:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in allowed:
                v = [int(x) for x in fields]
                idle += v[3] + v[4]
                busy += sum(v[:8]) - v[3] - v[4]
    return busy, idle


def same_cores(allowed):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.sched_getaffinity(int(pid)) == allowed:
                found.append(pid)
        except OSError:
            pass
    return found


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def thread_name(tid):
    try:
        with open(f"/proc/{tid}/status") as f:
            pid = next(line.split()[1] for line in f if line.startswith("Tgid:"))
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            return f"{name_of(pid)}:{f.read().strip()}"
    except (OSError, StopIteration):
        return "?"


def main():
    period = float(sys.argv[1]) / 1000.0
    every = int(sys.argv[2])
    pids = sys.argv[3:]
    allowed = os.sched_getaffinity(0)
    others = []
    names = {}
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    last = {}
    out = sys.stdout
    turn = 0
    while pids:
        now = time.monotonic() * 1000.0
        rows = []
        for pid in list(pids):
            try:
                rows.append((f"main {pid}", counters(f"/proc/{pid}/task/{pid}/schedstat")))
                if turn % every == 0:
                    threads = []
                    rows.append((f"all {pid}", whole(pid, threads)))
                    rows.extend((f"thread {tid}", value) for tid, value in threads)
            except (OSError, ValueError):
                pids.remove(pid)
        if turn % every == 0:
            if turn % (every * 50) == 0:
                others = [p for p in same_cores(allowed) if p not in pids and p != str(os.getpid())]
            for pid in list(others):
                try:
                    rows.append((f"all {pid}", whole(pid)))
                except (OSError, ValueError):
                    others.remove(pid)
            rows.append(("cpus", cpus(allowed)))
        for name, value in rows:
            if last.get(name) != value:
                last[name] = value
                tail = ""
                if name.startswith("all "):
                    pid = name[4:]
                    tail = " " + names.setdefault(pid, name_of(pid))
                elif name.startswith("thread "):
                    tid = name[7:]
                    tail = " " + names.setdefault("t" + tid, thread_name(tid))
                out.write(f"{now:.3f} {name} {value[0]} {value[1]}{tail}\n")
        out.flush()
        turn += 1
        time.sleep(period)


if __name__ == "__main__":
    try:
        main()
    except (BrokenPipeError, KeyboardInterrupt):
        pass
