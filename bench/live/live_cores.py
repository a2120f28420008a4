#!/usr/bin/env python3
# The running program's cost on a rig: starts it under a private X server (1920x1080, the
# software OpenGL renderer) with a private runtime folder and home (so the first start opens
# maximised and no other instance is in the way), waits, then reads every thread's CPU time
# from /proc/<pid>/task/*/stat at the start and the end of a window and prints the cores each
# thread name took, their total and the resident memory; SMAPS=1 adds the largest mappings.
#
#   bench/live/live_cores.py build/bin/NorvPhoto [warm-up s] [window s]
#   environment: LIVE_DISPLAY (":99"), NORV_RIG ("three-wavelength"), SMAPS
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def threads(pid):
    out = {}
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            s = open(f"/proc/{pid}/task/{t}/stat").read()
        except OSError:
            continue
        name = s[s.index("(") + 1:s.rindex(")")]
        f = s[s.rindex(")") + 2:].split()
        out[t] = (name, int(f[11]) + int(f[12]))  # utime + stime, in clock ticks
    return out


def main():
    binary = sys.argv[1]
    warm = float(sys.argv[2]) if len(sys.argv) > 2 else 15
    window = float(sys.argv[3]) if len(sys.argv) > 3 else 20
    display = os.environ.get("LIVE_DISPLAY", ":99")
    tick = os.sysconf("SC_CLK_TCK")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runtime = tempfile.mkdtemp(prefix="live-rt-")
    home = tempfile.mkdtemp(prefix="live-home-")
    os.chmod(runtime, 0o700)
    program = None
    try:
        time.sleep(1.5)
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, HOME=home)
        env.setdefault("NORV_RIG", "three-wavelength")
        env.pop("WAYLAND_DISPLAY", None)
        program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(warm)
        first = threads(program.pid)
        t0 = time.time()
        time.sleep(window)
        last = threads(program.pid)
        seconds = time.time() - t0
        cores = collections.defaultdict(float)
        count = collections.Counter()
        for t, (name, ticks) in last.items():
            cores[name] += (ticks - first.get(t, (name, 0))[1]) / tick / seconds
            count[name] += 1
        print(f"total {sum(cores.values()):.3f} cores over {seconds:.1f} s")
        for name, c in sorted(cores.items(), key=lambda kv: -kv[1]):
            if c >= 0.001:
                print(f"  {name:20s} x{count[name]:<3d} {c:.3f}")
        for line in open(f"/proc/{program.pid}/status").read().splitlines():
            if line.startswith(("VmRSS", "RssAnon", "RssFile", "VmHWM")):
                print(" ", line)
        if os.environ.get("SMAPS"):
            rows, mapping = [], None
            for line in open(f"/proc/{program.pid}/smaps").read().splitlines():
                if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                    mapping = line
                elif line.startswith("Rss:") and mapping:
                    rows.append((int(line.split()[1]), mapping))
            for kb, m in sorted(rows, reverse=True)[:20]:
                print(f"  {kb / 1024:8.1f} MB  {m}")
    finally:
        if program:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(20)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(runtime, ignore_errors=True)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
