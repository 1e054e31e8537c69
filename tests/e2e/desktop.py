"""A virtual X desktop for driving the built program as a user does.

Xvfb on a display number of its own, optionally the openbox window manager, and the
program under test; input goes in only as X input events (xdotool, through XTEST), and
what is on screen is read back with xdotool, xprop and xwininfo. Every wait polls with a
deadline, so a slow machine only makes the test slower, never wrong.
"""

import ctypes
import os
import re
import shutil
import subprocess
import time

# How long any one thing the user waits for may take before the step fails.
TIMEOUT = 15.0
POLL = 0.05


class StepFailed(Exception):
    pass


def wait_until(what, probe, timeout=TIMEOUT):
    """Polls probe() until it gives something true and returns it; fails the step with
    `what` when the deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise StepFailed("timed out waiting for " + what)
        time.sleep(POLL)


class Desktop:
    """One X display with or without a window manager; the tools run in a UTF-8 locale
    of their own, so that they read the program's Cyrillic titles whatever the caller's
    locale is."""

    def __init__(self, work, window_manager):
        """Starts the display and the window manager; when either fails to start, what did
        start is ended before the failure goes on to the caller."""
        self.work = work
        self.window_manager = window_manager
        self.processes = []
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        read_end, write_end = os.pipe()
        # -displayfd: the server takes the first free display number and tells it, so
        # tests running side by side never meet.
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            raise StepFailed("Xvfb did not start")
        self.display = ":" + number
        self.tool_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                         "HOME": self.work, "DISPLAY": self.display, "LC_ALL": "C.UTF-8"}
        if self.window_manager == "openbox":
            home = os.path.join(self.work, "openbox-home")
            os.makedirs(home, exist_ok=True)
            env = dict(self.tool_env, HOME=home)
            self.processes.append(subprocess.Popen(
                ["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.work, "openbox.log"), "w")))
            wait_until("openbox to manage the screen",
                       lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.tool(
                           "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    # --- tools ---------------------------------------------------------------------

    def tool(self, *args, check=True):
        result = subprocess.run(list(args), env=self.tool_env, capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise StepFailed("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def screenshot(self, path):
        if shutil.which("import"):
            self.tool("import", "-window", "root", path, check=False)

    # --- windows -------------------------------------------------------------------

    def visible_windows(self, pid):
        """The program's mapped top-level windows (dialogs, popups, menus included) as
        {id: title}."""
        out = self.tool("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
        windows = {}
        for line in out.split():
            title = self.tool("xdotool", "getwindowname", line, check=False).rstrip("\n")
            windows[int(line)] = title
        return windows

    def window_titled(self, pid, title):
        for window, name in self.visible_windows(pid).items():
            if name == title:
                return window
        return None

    def wait_window(self, pid, title):
        return wait_until("a window titled '%s'" % title,
                          lambda: self.window_titled(pid, title))

    def wm_name(self, window):
        """WM_NAME as the window manager and xdotool read it."""
        out = self.tool("xprop", "-id", str(window), "-notype", "WM_NAME")
        match = re.match(r'WM_NAME = "(.*)"\s*$', out)
        return match.group(1) if match else out.strip()

    def net_wm_name(self, window):
        out = self.tool("xprop", "-id", str(window), "-notype", "_NET_WM_NAME")
        match = re.match(r'_NET_WM_NAME = "(.*)"\s*$', out)
        return match.group(1) if match else out.strip()

    def geometry(self, window):
        """(x, y, width, height) of the window's own area on the screen."""
        out = self.tool("xwininfo", "-id", str(window))
        value = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            value[key] = int(re.search(re.escape(key) + r":\s*(-?\d+)", out).group(1))
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"],
                value["Width"], value["Height"])

    def pixels(self, window):
        """The window's pixels as the screen shows them: (width, a function giving the
        (r, g, b) of the pixel at (x, y) of the window)."""
        width = self.geometry(window)[2]
        result = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                                env=self.tool_env, capture_output=True, timeout=30)
        data = result.stdout

        def pixel(x, y):
            start = (y * width + x) * 3
            return data[start:start + 3]
        return width, pixel

    def distinct_colours(self, window, rows):
        """How many colours the top `rows` rows of the window's pixels show on the screen: a
        window that is not painted shows what lies behind it, the black root."""
        width = self.geometry(window)[2]
        result = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                                env=self.tool_env, capture_output=True, timeout=30)
        strip = result.stdout[:width * 3 * rows]
        return len({strip[i:i + 3] for i in range(0, len(strip) - 2, 3)})

    def unmap_and_map(self, window):
        """Takes the window off the screen and puts it back, so that the X server forgets its
        pixels and asks the program to paint it again (an expose)."""
        self.tool("xdotool", "windowunmap", "--sync", str(window))
        self.tool("xdotool", "windowmap", "--sync", str(window))

    def stacking(self):
        """The top-level windows from the bottom up: as the window manager stacks its clients
        (_NET_CLIENT_LIST_STACKING), or with none as the X server stacks the root's children
        (xwininfo lists the top one first)."""
        if self.window_manager != "none":
            out = self.tool("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
            return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]
        out = self.tool("xwininfo", "-root", "-children")
        return [int(w, 16) for w in reversed(re.findall(r"^\s+(0x[0-9a-fA-F]+)", out, re.M))]

    def is_viewable(self, window):
        return "Map State: IsViewable" in self.tool("xwininfo", "-id", str(window), check=False)

    def active_window(self):
        """_NET_ACTIVE_WINDOW as the window manager sets it; None without one."""
        out = self.tool("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        match = re.search(r"window id # (0x[0-9a-fA-F]+)", out)
        return int(match.group(1), 16) if match else None

    def focused_window(self):
        """The window with the keyboard focus, or None (no window, or the pointer root)."""
        result = subprocess.run(["xdotool", "getwindowfocus", "-f"], env=self.tool_env,
                                capture_output=True, text=True, timeout=30)
        try:
            return int(result.stdout.split()[0]) if result.returncode == 0 else None
        except (IndexError, ValueError):
            return None

    # --- input ---------------------------------------------------------------------

    def key(self, *keys):
        for name in keys:
            self.tool("xdotool", "key", "--clearmodifiers", name)
            time.sleep(0.05)

    def type(self, text):
        self.tool("xdotool", "type", "--delay", "20", text)

    def pointer(self):
        """Where the pointer is, (x, y)."""
        out = self.tool("xdotool", "getmouselocation", "--shell")
        place = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(place["X"]), int(place["Y"])

    def move_pointer(self, x, y):
        """Moves the pointer to (x, y) and waits until it is there. Not when it is there
        already: `mousemove --sync` waits for a motion that never comes then, for 15 s."""
        if self.pointer() != (x, y):
            self.tool("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1, repeat=1):
        self.move_pointer(x, y)
        time.sleep(0.1)
        self.tool("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))
        time.sleep(0.05)

    def close_window(self, window):
        """Asks the window to close as a window manager's close button does: the ICCCM
        WM_DELETE_WINDOW message, an X event sent to the window (also with no window
        manager, where no button would be there to click)."""
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            # XClientMessageEvent, padded to the size of an XEvent.
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]

        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise StepFailed("cannot open the display " + self.display)
        try:
            event = ClientMessage(type=33, send_event=1, display=display, window=window,
                                  message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0),
                                  format=32)
            event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def park_pointer(self):
        """Moves the pointer to a corner where no window is, so keys reach the program
        only through its keyboard focus."""
        self.move_pointer(1275, 1019)
