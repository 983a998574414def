#!/usr/bin/python3
"""Times what a person waits for in the whole workbench, from an input event to the program going idle.

On a private Xvfb (software OpenGL) the workbench opens fcc Cu with bonds (by default 50 x 50 x 100 cells,
1,000,000 atoms) with its view close up, and the person's input is sent as X events (XTest): a drag of the view
by 40 pixels (one frame), a click on an atom (select), Delete, Ctrl+Z (Undo), Ctrl+Y (Redo); then the same
crystal opens fitted into the view (zoom 0.8) and is dragged again. Each action counts from its event until the
workbench's processes have used less than 3 ms of processor in 0.25 s (the time of the last work before that
quiet); beside it the processor seconds of its main thread and of all its threads.

    bench/session_bench.py [--build build] [--vs other-build] [--repeats 3] [--cells 50x50x100] [--zoom 5.2]
                           [--large] [--display :N]

--large: the workbench's window made as large as the screen (1280 x 1024) before the actions, as a person
maximises it. --vs: a second build (today's main) run in turn with the first, session by session (A B A B ...), with the
ratio of each action's median time (A / B: below 1, A is quicker). Needs /usr/bin/python3 with numpy,
libX11, libXtst and Xvfb. A measurement, not a test.
"""
import argparse
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from view_bench import HEIGHT, WIDTH, Screen, copper, start_display, stop_display  # noqa: E402

POLL = 0.004  # seconds between looks at the processor times
QUIET = 0.25  # idle: this long with less than QUIET_CPU seconds of processor
QUIET_CPU = 0.003
LIMIT = 120.0
REST = 1.2  # before each action: the tool tip's pause and anything late has passed

# X key symbols and the keys of XTest.
XK_DELETE, XK_CONTROL_L, XK_Z, XK_Y = 0xFFFF, 0xFFE3, 0x7A, 0x79


class Threads:
    """The processor time of a process's threads, from the scheduler (nanoseconds, not ticks)."""

    def __init__(self, pid):
        self.pid = pid

    def times(self):
        """(main thread, all threads) in seconds, and whether any thread is running or waits for a processor."""
        main, total, busy = 0.0, 0.0, False
        try:
            tasks = os.listdir("/proc/%d/task" % self.pid)
        except OSError:
            return main, total, busy
        for tid in tasks:
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, tid)) as f:
                    ns = int(f.read().split()[0])
                with open("/proc/%d/task/%s/stat" % (self.pid, tid)) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except (OSError, ValueError, IndexError):
                continue
            total += ns * 1e-9
            busy = busy or state in ("R", "D")
            if int(tid) == self.pid:
                main = ns * 1e-9
        return main, total, busy

    def wait_idle(self, since, baseline=None):
        """Waits until the process is quiet; (seconds from `since` to its last work, main-thread and all-thread
        processor seconds until then). Quiet: no thread runs or waits for a processor (on a loaded machine a
        thread that waits for one uses none), and QUIET seconds add less than QUIET_CPU. `baseline`: the
        processor times at `since`, when taken before (0, 0 for a process started then)."""
        start_main, start_total, _ = self.times() if baseline is None else baseline + (False,)
        samples = [(since, start_main, start_total, True)]
        first = 0  # the earliest sample that may still start the quiet
        while True:
            time.sleep(POLL)
            now = time.monotonic()
            samples.append((now,) + self.times())
            if now - since > LIMIT:
                raise RuntimeError("not idle within %.0f s" % LIMIT)
            # The first sample after which the next QUIET seconds were quiet.
            while now - samples[first][0] >= QUIET:
                t, main, total, _ = samples[first]
                end, quiet = first, True
                while end + 1 < len(samples) and samples[end + 1][0] - t <= QUIET:
                    end += 1
                    quiet = quiet and not samples[end][3]
                if quiet and not samples[first][3] and samples[end][2] - total < QUIET_CPU:
                    return t - since, main - start_main, total - start_total
                first += 1


class Keys:
    """Key presses as a person makes them, through XTest."""

    def __init__(self, screen):
        self.screen = screen
        self.x11 = screen.x11
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.screen.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    def key(self, keysym, press):
        code = self.x11.XKeysymToKeycode(self.screen.display, keysym)
        self.screen.xtst.XTestFakeKeyEvent(self.screen.display, code, 1 if press else 0, 0)
        self.x11.XFlush(self.screen.display)

    def tap(self, keysym, control=False):
        if control:
            self.key(XK_CONTROL_L, True)
        self.key(keysym, True)
        self.key(keysym, False)
        if control:
            self.key(XK_CONTROL_L, False)


def fill_screen(screen, title="Tavrel"):
    """Moves the window titled `title` to the screen's corner and makes it as large as the screen, as a person
    maximises it (there is no window manager); False when there is no such window."""
    x11 = screen.x11
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint]
    x11.XFree.argtypes = [ctypes.c_void_p]
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(screen.display, screen.root, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return False
    found = False
    for k in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(screen.display, children[k], ctypes.byref(name)) and name.value == title.encode():
            x11.XMoveResizeWindow(screen.display, children[k], 0, 0, WIDTH, HEIGHT)
            found = True
    if count.value:
        x11.XFree(children)
    x11.XFlush(screen.display)
    return found


def rest(threads):
    """Waits until the workbench has been quiet for REST seconds."""
    while True:
        before = threads.times()[1]
        time.sleep(REST)
        if threads.times()[1] - before < 4 * QUIET_CPU:
            return


def view_of(screen):
    """The copper part of the screen: its middle, and a point on an atom (a sprite's brightest pixel) near it."""
    pixels = screen.grab()
    mask = copper(pixels)
    ys, xs = numpy.nonzero(mask)
    if len(xs) == 0:
        raise RuntimeError("no view on the screen")
    cx, cy = int(numpy.median(xs)), int(numpy.median(ys))
    # The shaded spheres are brightest at their highlight, inside the sphere.
    window = pixels[cy - 12:cy + 13, cx - 12:cx + 13].astype(numpy.int32).sum(axis=2)
    window = numpy.where(mask[cy - 12:cy + 13, cx - 12:cx + 13], window, 0)
    dy, dx = numpy.unravel_index(numpy.argmax(window), window.shape)
    return (cx, cy), (cx - 12 + int(dx), cy - 12 + int(dy))


def frames_drawn(log):
    """How many frames the workbench has told (TAVREL_FRAMES) in its log."""
    with open(log) as lines:
        return sum(1 for line in lines if line.startswith("frame "))


def session(screen, keys, tavrel, close_doc, fit_doc, env, log, large):
    """One launch with the close-up document and its actions, one with the fitted one; {action: (seconds, main
    thread CPU, all threads CPU, frames drawn)}."""
    results = {}

    def launch(doc):
        screen.move(WIDTH - 1, HEIGHT - 1)  # out of the view: no tool tip
        since = time.monotonic()
        with open(log, "w") as err:
            process = subprocess.Popen([tavrel, doc], env=dict(env, TAVREL_FRAMES="1"), stdout=subprocess.DEVNULL,
                                       stderr=err, start_new_session=True)
        return process, Threads(process.pid), since

    def maximise(threads):
        """The window as large as the screen, and its frame at that size drawn."""
        if not large:
            return
        baseline = threads.times()[:2]
        since = time.monotonic()
        if not fill_screen(screen):
            raise RuntimeError("no workbench window to make large")
        threads.wait_idle(since, baseline)

    def act(name, threads, action):
        rest(threads)
        profile = None
        if os.environ.get("SESSION_BENCH_PERF"):  # a folder: a profile of each action (perf record -g)
            out = os.path.join(os.environ["SESSION_BENCH_PERF"], "".join(c if c.isalnum() else "_" for c in name))
            profile = subprocess.Popen(["perf", "record", "-g", "-q", "-o", out + ".data", "-p", str(threads.pid)],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        baseline = threads.times()[:2]
        frames = frames_drawn(log)
        since = time.monotonic()
        action()
        results[name] = threads.wait_idle(since, baseline) + (frames_drawn(log) - frames,)
        if profile is not None:
            profile.send_signal(signal.SIGINT)
            profile.wait()

    for doc, prefix in ((close_doc, "close up"), (fit_doc, "fitted")):
        process, threads, since = launch(doc)
        try:
            results[prefix + ": open to first frame"] = threads.wait_idle(since, (0.0, 0.0)) + (frames_drawn(log),)
            rest(threads)
            maximise(threads)
            rest(threads)
            (cx, cy), atom = view_of(screen)
            for direction, name in ((1, "drag 40 px (a frame)"), (-1, "drag back")):
                screen.move(cx, cy)
                screen.button(True)
                rest(threads)
                act(prefix + ": " + name, threads, lambda: screen.move(cx + direction * 40, cy))
                screen.button(False)
            if prefix != "close up":
                continue
            before = copper(screen.grab())
            screen.move(*atom)

            def click():
                screen.button(True)
                screen.button(False)

            act("click on an atom (select)", threads, click)
            if numpy.array_equal(copper(screen.grab()), before):
                print("warning: the click changed nothing on the screen", file=sys.stderr)
            act("Delete", threads, lambda: keys.tap(XK_DELETE))
            act("Undo (Ctrl+Z)", threads, lambda: keys.tap(XK_Z, control=True))
            act("Redo (Ctrl+Y)", threads, lambda: keys.tap(XK_Y, control=True))
        finally:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--vs", help="a second build, run in turn with the first")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--cells", default="50x50x100")
    parser.add_argument("--zoom", default="5.2")
    parser.add_argument("--display", help="an X server to use (by default a private Xvfb)")
    parser.add_argument("--large", action="store_true", help="the window made as large as the screen")
    args = parser.parse_args()
    builds = [os.path.abspath(args.build)] + ([os.path.abspath(args.vs)] if args.vs else [])

    folder = tempfile.mkdtemp(prefix="session_bench.")
    display, xvfb = start_display(args.display)
    try:
        screen = Screen(display)
        keys = Keys(screen)
        writer = os.path.join(builds[0], "bench", "scene_bench")
        close_doc = os.path.join(folder, "close.tvr")
        fit_doc = os.path.join(folder, "fitted.tvr")
        subprocess.run([writer, "file", args.cells, close_doc, "bonds", args.zoom], check=True)
        subprocess.run([writer, "file", args.cells, fit_doc, "bonds", "0.8"], check=True)
        print("load at start: %s" % open("/proc/loadavg").read().strip(), flush=True)
        runs = {b: [] for b in builds}
        for round_ in range(args.repeats):
            for build in builds:
                home = os.path.join(folder, "home")
                shutil.rmtree(home, ignore_errors=True)
                os.makedirs(home)
                env = dict(os.environ, DISPLAY=display, HOME=home)
                result = session(screen, keys, os.path.join(build, "bin", "tavrel"), close_doc, fit_doc, env,
                                 os.path.join(folder, "frames.log"), args.large)
                runs[build].append(result)
                print("round %d, %s: %s" % (round_ + 1, build, ", ".join(
                    "%s %.2f s" % (name, r[0]) for name, r in result.items())), file=sys.stderr, flush=True)
        print("load at end: %s" % open("/proc/loadavg").read().strip())
        names = list(runs[builds[0]][0].keys())
        header = "| action |" + "".join(" %s: time (range; CPU s: main thread / all threads; frames) |" % os.path.basename(
            os.path.dirname(b + "/")) for b in builds) + (" A / B |" if len(builds) > 1 else "")
        print(header)
        print("|---" * (header.count("|") - 1) + "|")
        for name in names:
            row = "| %s |" % name
            medians = []
            for build in builds:
                values = [r[name] for r in runs[build] if name in r]
                t, m, a = (statistics.median(v[k] for v in values) for k in range(3))
                lo, hi = min(v[0] for v in values), max(v[0] for v in values)
                frames = "/".join(str(f) for f in sorted(set(v[3] for v in values)))
                medians.append(t)
                row += " %.2f s (%.2f–%.2f; %.2f / %.2f; %s) |" % (t, lo, hi, m, a, frames)
            if len(builds) > 1:
                row += " %.2f |" % (medians[0] / medians[1] if medians[1] > 0 else float("nan"))
            print(row)
    finally:
        stop_display(xvfb)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
