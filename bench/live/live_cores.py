#!/usr/bin/env python3
# The running program's cost on a rig: starts it under a private X server (1920x1080, the
# software OpenGL renderer) with a private runtime folder and home (so the first start opens
# maximised and no other instance is in the way), waits, then reads every thread's CPU time
# from /proc/<pid>/task/*/stat at the start and the end of a window and prints the cores each
# thread name took, their total and by thread group (display: the render thread, the renderer's
# threads and the UI thread that paints the views; cameras; frame processing; the rest), the
# resident memory, the present rate and the start time:
# - the present rate: the X server's damage reports over the window (DAMAGE extension, raw
#   rectangles on the root window) counted per rectangle; a view's rectangle is damaged once per
#   frame painted into it. The rate of the busiest view is the display's present rate; the
#   presenting passes are the moments at which views were painted (damage less than 4 ms apart
#   counts as one moment: the views one render pass presented).
# - the start time: the program's log line of its first presented frame (which it also reports
#   on standard error), the seconds from the program's start to its first live picture.
# SMAPS=1 adds the largest mappings.
#
# --tracking on|off measures the window as a user leaves it after setting up the tracker: the
# program is the window road tests' program (build/bin/window_road_test) running its held case,
# which starts the real main window on the demo rig, makes an experiment, draws the arena circle
# with the mouse and, with "on", switches contour tracking on with the view's button; the window
# starts once it says it is ready. Both ways also print the behaviour view's processed frames per
# second over the window (from the case's once-a-second counts), so "on" and "off" compare alike.
#
#   bench/live/live_cores.py build/bin/NorvPhoto [warm-up s] [window s]
#   bench/live/live_cores.py --tracking on|off build/bin/window_road_test [warm-up s] [window s]
#   environment: LIVE_DISPLAY (":99"), NORV_RIG ("three-wavelength"), SMAPS
import collections
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Thread names by group. The display: the render thread, the OpenGL owner thread and the
# software rasteriser's workers. The UI thread (the program's first thread, which also paints the
# presented frames into the views) is a group of its own; the cameras are the simulated rig's
# clock and the camera callbacks, the frames the sources' frame threads.
GROUPS = [
    ("display", re.compile(r"^(display-|llvmpipe)")),
    ("cameras", re.compile(r"^(cam-callback|rig-)")),
    ("frames", re.compile(r"^(cam[0-9]+-frames|frame|src-)")),
]


def group_of(name, tid, pid):
    if tid == str(pid):
        return "ui"
    for group, pattern in GROUPS:
        if pattern.search(name):
            return group
    return "other"


class DamageCounter:
    """Counts the X server's damage rectangles of the root window while it runs."""

    def __init__(self, display):
        self.counts = collections.Counter()
        self.times = []
        self.error = None
        self._stop = threading.Event()
        self._counting = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(display,), daemon=True)
        self._thread.start()

    def start_window(self):
        self.counts.clear()
        self.times = []
        self._counting.set()

    def end_window(self):
        self._counting.clear()
        return collections.Counter(self.counts)

    def stop(self):
        self._stop.set()
        self._thread.join(5)

    def _run(self, display):
        try:
            x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
            xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
        except OSError as e:
            self.error = f"no X11/Xdamage library ({e})"
            return
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                  ctypes.POINTER(ctypes.c_int)]
        xdamage.XDamageCreate.restype = ctypes.c_ulong
        xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        dpy = x11.XOpenDisplay(display.encode())
        if not dpy:
            self.error = f"cannot open {display}"
            return
        base, err = ctypes.c_int(), ctypes.c_int()
        if not xdamage.XDamageQueryExtension(dpy, ctypes.byref(base), ctypes.byref(err)):
            self.error = "no DAMAGE extension"
            return
        xdamage.XDamageCreate(dpy, x11.XDefaultRootWindow(dpy), 0)  # raw rectangles
        event = (ctypes.c_long * 24)()
        raw = ctypes.cast(event, ctypes.POINTER(ctypes.c_ubyte))
        while not self._stop.is_set():
            if not x11.XPending(dpy):
                time.sleep(0.002)
                continue
            x11.XNextEvent(dpy, event)
            kind = ctypes.c_int.from_address(ctypes.addressof(event)).value
            if kind != base.value or not self._counting.is_set():
                continue
            # XDamageNotifyEvent: the damaged area (x, y, width, height) at byte 64.
            area = bytes(raw[64:72])
            x, y = int.from_bytes(area[0:2], "little", signed=True), int.from_bytes(area[2:4], "little", signed=True)
            w, h = int.from_bytes(area[4:6], "little"), int.from_bytes(area[6:8], "little")
            self.counts[(x, y, w, h)] += 1
            if w >= 160 and h >= 120:
                self.times.append(time.monotonic())
        x11.XCloseDisplay(dpy)

    def passes(self):
        """The moments views were presented at: damage of view-sized rectangles less than 4 ms
        apart belongs to one render pass (its views are presented together)."""
        moments, last = 0, None
        for t in self.times:
            if last is None or t - last > 0.004:
                moments += 1
            last = t
        return moments


def read_stderr(stream, lines):
    for line in iter(stream.readline, b""):
        lines.append((time.time(), line.decode(errors="replace").rstrip()))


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


HELD_CASE = "WindowTrackingTest.DISABLED_held_on_the_demo_rig_for_the_live_measure"


def wait_for_line(lines, text, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if any(text in line for _, line in lines):
            return True
        time.sleep(0.2)
    return False


def processed_rate(lines, t0, t1):
    """The behaviour view's processed frames per second between two moments, from the held case's counts."""
    counts = []
    for t, line in lines:
        m = re.match(r"live: behaviour frames ([0-9]+) at ([0-9.]+)", line)
        if m and t0 <= t <= t1:
            counts.append((float(m.group(2)), int(m.group(1))))
    if len(counts) < 2 or counts[-1][0] <= counts[0][0]:
        return None
    return (counts[-1][1] - counts[0][1]) / (counts[-1][0] - counts[0][0])


def main():
    args = sys.argv[1:]
    tracking = None
    if len(args) >= 2 and args[0] == "--tracking":
        if args[1] not in ("on", "off"):
            sys.exit("--tracking takes on or off")
        tracking = args[1] == "on"
        args = args[2:]
    if not args:
        sys.exit(__doc__ or "usage: live_cores.py [--tracking on|off] BINARY [warm-up s] [window s]")
    binary = args[0]
    warm = float(args[1]) if len(args) > 1 else 15
    window = float(args[2]) if len(args) > 2 else 20
    display = os.environ.get("LIVE_DISPLAY", ":99")
    tick = os.sysconf("SC_CLK_TCK")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runtime = tempfile.mkdtemp(prefix="live-rt-")
    home = tempfile.mkdtemp(prefix="live-home-")
    os.chmod(runtime, 0o700)
    program = None
    damage = None
    try:
        time.sleep(1.5)
        damage = DamageCounter(display)
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, HOME=home)
        env.setdefault("NORV_RIG", "three-wavelength")
        env.pop("WAYLAND_DISPLAY", None)
        err_lines = []
        command = [binary]
        if tracking is not None:
            command += ["--gtest_also_run_disabled_tests", "--gtest_filter=" + HELD_CASE]
            env["NORV_LIVE_TRACKING"] = "1" if tracking else "0"
            env["NORV_LIVE_SECONDS"] = str(int(warm + window + 30))
            # The program's main() makes the parallel regions' idle workers sleep before any
            # region runs; the test program does not, so it is told through the environment.
            env.setdefault("OMP_WAIT_POLICY", "PASSIVE")
        launched = time.time()
        program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        threading.Thread(target=read_stderr, args=(program.stderr, err_lines), daemon=True).start()
        if tracking is not None:
            if not wait_for_line(err_lines, "live: ready", 180):
                sys.exit("the held case did not say it was ready:\n" + "\n".join(l for _, l in err_lines[-20:]))
            print(f"tracking {'on' if tracking else 'off'} (the held case of {os.path.basename(binary)})")
        time.sleep(warm)
        first = threads(program.pid)
        damage.start_window()
        t0 = time.time()
        time.sleep(window)
        last = threads(program.pid)
        seconds = time.time() - t0
        rects = damage.end_window()
        t1 = time.time()
        cores = collections.defaultdict(float)
        count = collections.Counter()
        for t, (name, ticks) in last.items():
            cores[name] += (ticks - first.get(t, (name, 0))[1]) / tick / seconds
            count[name] += 1
        print(f"total {sum(cores.values()):.3f} cores over {seconds:.1f} s")
        groups = collections.defaultdict(float)
        for t, (name, ticks) in last.items():
            groups[group_of(name, t, program.pid)] += (ticks - first.get(t, (name, 0))[1]) / tick / seconds
        print("  by group: " + ", ".join(f"{g} {c:.3f}" for g, c in sorted(groups.items(), key=lambda kv: -kv[1])))
        for name, c in sorted(cores.items(), key=lambda kv: -kv[1]):
            if c >= 0.001:
                print(f"  {name:20s} x{count[name]:<3d} {c:.3f}")
        for line in open(f"/proc/{program.pid}/status").read().splitlines():
            if line.startswith(("VmRSS", "RssAnon", "RssFile", "VmHWM")):
                print(" ", line)
        if damage.error:
            print(f"  present rate: not measured ({damage.error})")
        else:
            # The views: rectangles of at least 160 x 120 pixels damaged at least once a second.
            views = sorted(((n / seconds, r) for r, n in rects.items()
                            if r[2] >= 160 and r[3] >= 120 and n >= seconds), reverse=True)
            rate = views[0][0] if views else 0.0
            print(f"  present rate {rate:.1f}/s (busiest view), {damage.passes() / seconds:.1f} presenting passes/s; views: " +
                  ", ".join(f"{w}x{h}+{x}+{y} {n:.1f}/s" for n, (x, y, w, h) in views[:8]))
        if tracking is not None:
            rate = processed_rate(err_lines, t0, t1)
            print(f"  behaviour view processed {rate:.1f} frames/s" if rate is not None
                  else "  behaviour view processed: no counts in the window")
        started = [line for _, line in err_lines if "first frame presented" in line]
        window_up = [t - launched for t, line in err_lines if line.endswith(": started")]
        up = f", main window up after {window_up[0]:.3f} s" if window_up else ""
        if started:
            m = re.search(r"presented ([0-9.]+) s after", started[0])
            print(f"  start to first frame {float(m.group(1)):.3f} s (the program's log){up}" if m else f"  {started[0]}")
        else:
            print(f"  start to first frame: no first presented frame in the program's log{up}")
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
        if damage:
            damage.stop()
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
