#!/usr/bin/python3
"""Times the 3-D view of large copper crystals on a private Xvfb (software OpenGL).

For each program and structure: the time from launch to a stable first frame,
the time the view takes to show a rotation by a 40-pixel drag, and the peak
resident memory of the program's processes. Median of the repeats.

    bench/view_bench.py [--build build] [--repeats 5] [--cells 40,63] [--bonds] [--peers] [--view 1000x800]
                        [--jmol-heap 4g]

--cells: fcc cells per edge (40: 256,000 atoms, 63: 1,000,188 atoms).
--bonds: also the workbench with bonds shown.
--peers: also Jmol and PyMOL from Debian (apt-get install jmol pymol), balls /
spheres of the same crystal read from an XYZ file, in a window of --view pixels.
--jmol-heap: Jmol started by Java with that much memory (Debian's launcher
gives it 512 MB, too little for a million atoms).

A frame counts as drawn when at least 2 % of the screen has the copper colour
and the copper pixels then stay the same for 1.5 s; its time is that of the
first look at the screen showing them. The workbench also tells the frames it
drew until then (TAVREL_FRAMES). Needs /usr/bin/python3 with numpy, libX11,
libXtst and Xvfb. A measurement, not a test.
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

WIDTH, HEIGHT = 1280, 1024
POLL = 0.03  # seconds between looks at the screen
SETTLE = 1.5  # a frame is stable when the screen stays this long the same
LIMIT = 150.0  # give up after this long
VIEW = (1000, 800)  # the peers' window, about the workbench's view


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x11.XDefaultRootWindow(self.display)

    def grab(self):
        image = self.x11.XGetImage(self.display, self.root, 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, 2)  # ZPixmap
        row = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, row * HEIGHT)
        self.x11.XDestroyImage(image)
        pixels = numpy.frombuffer(data, dtype=numpy.uint8).reshape(HEIGHT, row // 4, 4)[:, :WIDTH, :3]
        return pixels  # blue, green, red

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def button(self, press, number=1):
        self.xtst.XTestFakeButtonEvent(self.display, number, 1 if press else 0, 0)
        self.x11.XFlush(self.display)

    def wheel(self, up):
        """One step of the mouse wheel: a click of button 4 (up) or 5."""
        self.button(True, 4 if up else 5)
        self.button(False, 4 if up else 5)


def copper(pixels):
    """Where the screen shows copper: red well above blue, green between."""
    b, g, r = (pixels[:, :, k].astype(numpy.int16) for k in range(3))
    return (r > b + 50) & (r >= g) & (g > b)


def settle(screen, since, before=None):
    """Waits for a stable copper picture (other than `before`); its time after `since` and its copper mask.

    Only the copper pixels count, so a blinking caret or a status line elsewhere does not delay the frame."""
    last, first_seen = None, None
    while time.monotonic() - since < LIMIT:
        now = time.monotonic()
        mask = copper(screen.grab())
        drawn = mask.mean() > 0.02 and (before is None or not numpy.array_equal(mask, before))
        if last is not None and drawn and numpy.array_equal(mask, last):
            if now - first_seen >= SETTLE:
                return first_seen - since, mask
        else:
            last, first_seen = (mask, now) if drawn else (None, None)
        time.sleep(POLL)
    raise RuntimeError("no stable frame within %.0f s" % LIMIT)


def peak_memory(pid):
    """Peak resident memory of a process and its children, MB."""
    total = 0
    pids = [pid]
    while pids:
        p = pids.pop()
        try:
            with open("/proc/%d/status" % p) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        total += int(line.split()[1])
            with open("/proc/%d/task/%d/children" % (p, p)) as children:
                pids += [int(c) for c in children.read().split()]
        except OSError:
            pass
    return total / 1024.0


def run_once(screen, command, env, frame_log):
    """First frame, redraw, zoom step, peak memory and the frames drawn until the first one was stable (None
    where the program does not tell them)."""
    screen.move(WIDTH - 1, HEIGHT - 1)  # out of the way: no tool tip over the view
    blank = screen.grab()
    start = time.monotonic()
    with open(frame_log, "w") as log:
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
    try:
        first, mask = settle(screen, start)
        with open(frame_log) as log:
            frames = sum(1 for line in log if line.startswith("frame ")) or None
        ys, xs = numpy.nonzero(mask)
        cx, cy = int(numpy.median(xs)), int(numpy.median(ys))
        screen.move(cx, cy)
        screen.button(True)
        time.sleep(0.3)
        held = copper(screen.grab())
        if not numpy.array_equal(held, mask):
            held = settle(screen, time.monotonic())[1]
        moved = time.monotonic()
        screen.move(cx + 40, cy)
        redraw, turned = settle(screen, moved, before=held)
        screen.button(False)
        turned = settle(screen, time.monotonic())[1]
        # A wheel step over the view (zooming in): until the larger picture is stable.
        wheeled = time.monotonic()
        screen.wheel(True)
        zoom = settle(screen, wheeled, before=turned)[0]
        memory = peak_memory(process.pid)
        return first, redraw, zoom, memory, frames
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        while not numpy.array_equal(screen.grab(), blank):
            time.sleep(0.1)


def write_xyz(path, cells, a=3.61):
    basis = ((0, 0, 0), (0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0))
    with open(path, "w") as out:
        out.write("%d\nfcc Cu\n" % (4 * cells ** 3))
        for i in range(cells):
            for j in range(cells):
                for k in range(cells):
                    for b in basis:
                        out.write("Cu %.4f %.4f %.4f\n" % ((i + b[0]) * a, (j + b[1]) * a, (k + b[2]) * a))


def start_display(display=None):
    """`display` when one is given, else a private Xvfb of the screen's size on a free number; returns once its
    socket is there, with the display's name and the server to stop (None for a given display)."""
    server = None
    if display is None:
        display = next(":%d" % n for n in range(140, 200) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists("/tmp/.X11-unix/X" + display[1:]):
            break
        time.sleep(0.1)
    return display, server


def stop_display(server):
    if server is not None:
        server.terminate()
        server.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--cells", default="40,63")
    parser.add_argument("--bonds", action="store_true")
    parser.add_argument("--peers", action="store_true")
    parser.add_argument("--view", default="%dx%d" % VIEW, help="the peers' window, in pixels")
    parser.add_argument("--jmol-heap", help="Java's memory for Jmol (Debian's launcher gives 512 MB)")
    args = parser.parse_args()
    view = tuple(int(v) for v in args.view.split("x"))
    tavrel = os.path.join(args.build, "bin", "tavrel")
    writer = os.path.join(args.build, "bench", "scene_bench")

    folder = tempfile.mkdtemp(prefix="view_bench.")
    display, xvfb = start_display()
    try:
        screen = Screen(display)
        # The peers' launchers want the system's Python and Java.
        # TAVREL_FRAMES: the workbench tells each frame it draws on standard error.
        env = dict(os.environ, DISPLAY=display, HOME=folder, PATH="/usr/bin:/bin:" + os.environ.get("PATH", ""),
                   TAVREL_FRAMES="1")
        frame_log = os.path.join(folder, "frames.log")
        print("load at start: %s" % open("/proc/loadavg").read().strip())
        print("| program, style | atoms | first frame (frames drawn) | redraw after 40 px | wheel step | peak memory |")
        print("|---|---|---|---|---|---|")
        for cells in [int(c) for c in args.cells.split(",")]:
            atoms = 4 * cells ** 3
            runs = []
            plain = os.path.join(folder, "cu%d.tvr" % cells)
            subprocess.run([writer, "file", str(cells), plain], check=True)
            runs.append(("Tavrel, balls", [tavrel, plain]))
            if args.bonds:
                bonded = os.path.join(folder, "cu%d_bonds.tvr" % cells)
                subprocess.run([writer, "file", str(cells), bonded, "bonds"], check=True)
                runs.append(("Tavrel, balls and bonds", [tavrel, bonded]))
            if args.peers:
                xyz = os.path.join(folder, "cu%d.xyz" % cells)
                write_xyz(xyz, cells)
                if shutil.which("jmol"):
                    script = os.path.join(folder, "cu%d.spt" % cells)
                    with open(script, "w") as out:
                        out.write('load "%s"; wireframe off; spacefill 23%%;\n' % xyz)
                    launcher = ["jmol"]
                    if args.jmol_heap:
                        launcher = ["java", "-Xmx" + args.jmol_heap, "-jar", "/usr/share/jmol/Jmol.jar"]
                    runs.append(("Jmol, balls", launcher + ["-L", "-g%dx%d" % view, "-s", script]))
                if shutil.which("pymol"):
                    script = os.path.join(folder, "cu%d.pml" % cells)
                    with open(script, "w") as out:
                        out.write("load %s\nhide everything\nshow spheres\n" % xyz)
                    runs.append(("PyMOL, spheres", ["pymol", "-q", "-W", str(view[0]), "-H", str(view[1]), script]))
            for name, command in runs:
                results = []
                for _ in range(args.repeats):
                    try:
                        results.append(run_once(screen, command, env, frame_log))
                    except RuntimeError as error:
                        print("%s, %d atoms: %s" % (name, atoms, error), file=sys.stderr)
                if not results:
                    continue
                first, redraw, zoom, memory = (statistics.median(r[k] for r in results) for k in range(4))
                counts = sorted(set(r[4] for r in results if r[4] is not None))
                frames = " (%s)" % "/".join(str(c) for c in counts) if counts else ""
                print("| %s | %s | %.2f s%s | %.2f s | %.2f s | %.0f MB |" % (name, "{:,}".format(atoms), first, frames,
                                                                             redraw, zoom, memory), flush=True)
        print("load at end: %s" % open("/proc/loadavg").read().strip())
    finally:
        stop_display(xvfb)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
