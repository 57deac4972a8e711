"""End-to-end harness: the real corvinta-dsp-link with a virtual unit, in a
private X server and D-Bus session, driven through the accessibility tree.

A scenario script calls run_scenarios(); each scenario gets a fresh program:

    def mute_ch2(app):
        app.click("CH2 mute")
        app.wait_for(lambda: app.is_checked("CH2 mute"), "CH2 muted")
        app.close()
        assert app.trace().last_output(1).output_on == 0.0

Controls are found by their accessible names, clicked with xdotool at their
place on the screen and typed into like a user would. The packets the
program sent are read back from its --trace file after it has closed (the
trace is written out when the program ends).

Exit codes: 0 all scenarios passed, 1 a scenario failed, 77 the machine can
not run an X server at all (CTest counts that as skipped).
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77
SESSION_MARK = "DSP_E2E_IN_DBUS_SESSION"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

START_TIMEOUT = 60.0   # program start until its main window shows a control
FIND_TIMEOUT = 20.0
EXIT_TIMEOUT = 30.0

CMD_SET_MAIN = 0x20000002
CMD_SET_MIX_ROUTING = 0x20000003
CMD_SET_MIX_GAIN = 0x20000004
CMD_SET_OUTPUT = 0x20000009
CMD_SET_SOURCE = 0x2000001A
CMD_SET_SPEAKER_TYPE = 0x2000001B


class E2EError(Exception):
    """A step of a scenario that did not happen; the text says which."""


class Skip(Exception):
    """The machine cannot run the suite at all."""


# ------------------------------------------------------------------ trace

class OutputRecord:
    def __init__(self, payload):
        (self.channel,) = struct.unpack_from("<i", payload, 0)
        (self.volume, self.delay, self.phase, self.output_on,
         self.eq_bypass) = struct.unpack_from("<5f", payload, 4)

    def __repr__(self):
        return ("CH%d volume %.2f delay %.4f phase %.0f on %.0f bypass %.0f"
                % (self.channel + 1, self.volume, self.delay, self.phase,
                   self.output_on, self.eq_bypass))


class Trace:
    """The packets sent to the unit, in order: (command code, payload)."""

    def __init__(self, path):
        self.packets = []
        if not os.path.exists(path):
            raise E2EError("the program wrote no trace file %s" % path)
        with open(path) as f:
            for number, line in enumerate(f, 1):
                parts = line.split()
                if len(parts) != 3 or parts[1] not in "<>" or len(parts[2]) != 128:
                    raise E2EError("trace line %d is malformed: %r" % (number, line))
                if parts[1] != ">":
                    continue
                data = bytes.fromhex(parts[2])
                (code,) = struct.unpack_from("<I", data, 12)
                self.packets.append((code, data[16:]))

    def payloads(self, code):
        return [p for c, p in self.packets if c == code]

    def outputs(self, channel):
        records = [OutputRecord(p) for p in self.payloads(CMD_SET_OUTPUT)]
        return [r for r in records if r.channel == channel]

    def last_output(self, channel):
        records = self.outputs(channel)
        if not records:
            raise E2EError("no output record of CH%d was sent" % (channel + 1))
        return records[-1]

    def sources(self):
        return [struct.unpack_from("<i", p, 0)[0] for p in self.payloads(CMD_SET_SOURCE)]


# ------------------------------------------------------------------ processes

def _which(name):
    return shutil.which(name)


def _kill_group(process, timeout=5.0):
    """Ends a process started in its own process group, and its children."""
    if process is None or process.poll() is not None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout)
            return
        except subprocess.TimeoutExpired:
            continue


class Display:
    """A private Xvfb on a display number it picks itself."""

    def __init__(self, width=1600, height=1000):
        self.process = None
        self.name = None
        xvfb = _which("Xvfb")
        if not xvfb:
            raise Skip("Xvfb is not installed (scripts/deps installs the package xvfb)")
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                [xvfb, "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                start_new_session=True)
        except OSError as error:
            os.close(read_end)
            os.close(write_end)
            raise Skip("Xvfb cannot be started: %s" % error)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20.0
        import select
        while time.monotonic() < deadline and not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            elif self.process.poll() is not None:
                break
        os.close(read_end)
        if not number.strip().isdigit():
            message = ""
            if self.process.poll() is not None and self.process.stderr:
                message = self.process.stderr.read().decode(errors="replace").strip().splitlines()[-1:]
            self.close()
            raise Skip("Xvfb did not start a display within 20 s %s" % (message or ""))
        self.name = ":" + number.strip().decode()

    def close(self):
        _kill_group(self.process)
        self.process = None


class Accessibility:
    """The AT-SPI bus of this D-Bus session."""

    def __init__(self, display):
        self.process = None
        if not os.path.exists(BUS_LAUNCHER):
            raise E2EError("%s is missing (scripts/deps installs at-spi2-core)" % BUS_LAUNCHER)
        env = dict(os.environ, DISPLAY=display)
        self.process = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        os.environ["DISPLAY"] = display
        try:
            import pyatspi  # noqa: F401  (needs the bus to be there)
        except ImportError:
            self.close()
            raise E2EError("python3-pyatspi is missing (scripts/deps installs it)")
        self.pyatspi = sys.modules["pyatspi"]

    def close(self):
        _kill_group(self.process)
        self.process = None


# ------------------------------------------------------------------ the program

class App:
    """One run of the program under test."""

    def __init__(self, suite, model_id=None, extra_args=(), language=None):
        self.suite = suite
        self.atspi = suite.accessibility.pyatspi
        self.workdir = tempfile.mkdtemp(prefix="dsp-e2e-")
        self.trace_path = os.path.join(self.workdir, "trace.txt")
        self.log_path = os.path.join(self.workdir, "program.log")
        self.process = None
        self.root = None
        self.cache = {}
        simulate = "--simulate" if model_id is None else "--simulate=%08X" % model_id
        env = dict(os.environ)
        env.update({
            "DISPLAY": suite.display.name,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            # Own settings and single-instance socket: nothing of the user's
            # or of a parallel run is seen.
            "HOME": self.workdir,
            "XDG_CONFIG_HOME": os.path.join(self.workdir, "config"),
            "XDG_RUNTIME_DIR": self.workdir,
            "TMPDIR": self.workdir,
            "DSP_TEST_WAIT_SCALE": "0.05",
        })
        env.pop("QT_QPA_PLATFORMTHEME", None)
        if language is not None:
            # The stored language (0 English, 1 Chinese) the program starts in.
            folder = os.path.join(env["XDG_CONFIG_HOME"], "corvinta")
            os.makedirs(folder)
            with open(os.path.join(folder, "ixel.conf"), "w") as f:
                f.write("[Start]\nLanguage=%d\n" % language)
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([suite.program, simulate, "--trace", self.trace_path] + list(extra_args),
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True, cwd=self.workdir)
        self._wait_started()

    # --- start and end

    def _wait_started(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise E2EError("the program ended at start with status %s:\n%s"
                               % (self.process.returncode, self._log_tail()))
            self.root = self._application()
            if self.root is not None and self._search("CH1 mute", showing=True) is not None \
                    and self._settled():
                return
            time.sleep(0.2)
        raise E2EError("the main window did not show \"CH1 mute\" within %.0f s (is the program "
                       "registering with the accessibility bus?)\n%s" % (START_TIMEOUT, self._log_tail()))

    def _visible_windows(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                env=dict(os.environ, DISPLAY=self.suite.display.name),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
        return result.stdout.split()

    def _main_window_mapped(self):
        """The main window is on the screen where the accessibility tree says
        its caption buttons are, so that clicks land. Returns the number of
        the program's visible windows, 0 while the main window is not there."""
        windows = self._visible_windows()
        node = self._search("Close window", showing=True)
        if node is None:
            return 0
        box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        cx, cy = box.x + box.width // 2, box.y + box.height // 2
        for window in windows:
            result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                    env=dict(os.environ, DISPLAY=self.suite.display.name),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
            geometry = dict(line.split("=", 1) for line in result.stdout.decode().split() if "=" in line)
            try:
                x, y = int(geometry["X"]), int(geometry["Y"])
                w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
            except (KeyError, ValueError):
                continue
            if x <= cx < x + w and y <= cy < y + h:
                return len(windows)
        return 0

    def _settled(self):
        """The main window shows and the start panel has gone: either it is the
        only window, or the windows have stayed as they are for a second (a
        notice box may stand over the main window)."""
        count = self._main_window_mapped()
        if count == 1:
            return True
        if count == 0:
            self._since = None
            return False
        if getattr(self, "_since", None) is None or self._since[0] != count:
            self._since = (count, time.monotonic())
        return time.monotonic() - self._since[1] >= 1.0

    def _application(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def _log_tail(self):
        self.log.flush()
        try:
            with open(self.log_path, errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            return ""
        return "\n".join("  program: " + line for line in lines[-15:])

    def close(self):
        """Closes the main window as a user would and waits for the program to end."""
        if self.process.poll() is None:
            self.click("Close window")
            try:
                self.process.wait(EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.kill()
                raise E2EError("the program did not end within %.0f s of closing its window" % EXIT_TIMEOUT)
        if self.process.returncode != 0:
            raise E2EError("the program ended with status %s\n%s" % (self.process.returncode, self._log_tail()))

    def kill(self):
        _kill_group(self.process)

    def dispose(self):
        self.kill()
        self.log.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def trace(self):
        if self.process.poll() is None:
            raise E2EError("the trace is read after close(): it is written out when the program ends")
        return Trace(self.trace_path)

    # --- finding controls

    def _search(self, name, showing):
        """Breadth-first search of every window of the program."""
        if self.root is None:
            return None
        queue = [self.root]
        state_showing = self.atspi.STATE_SHOWING
        while queue:
            node = queue.pop(0)
            try:
                # A combo box reports its current text as its name on Linux;
                # its description then carries what it is.
                if (node.name == name or node.description == name) \
                        and (not showing or node.getState().contains(state_showing)):
                    return node
                if node is not self.root and not node.getState().contains(state_showing):
                    continue
                for i in range(node.childCount):
                    child = node.getChildAtIndex(i)
                    if child is not None:
                        queue.append(child)
            except Exception:
                continue
        return None

    def dump(self, out=sys.stdout):
        """Prints the showing part of the program's accessibility tree: role and name."""
        def walk(node, depth):
            try:
                if node is not self.root and not node.getState().contains(self.atspi.STATE_SHOWING):
                    return
                out.write("%s%s \"%s\"\n" % ("  " * depth, node.getRoleName(), node.name))
                for i in range(node.childCount):
                    walk(node.getChildAtIndex(i), depth + 1)
            except Exception:
                return
        walk(self._application() or self.root, 0)

    def find(self, name, timeout=FIND_TIMEOUT):
        """The showing control of that accessible name; waits for it to appear."""
        cached = self.cache.get(name)
        if cached is not None:
            try:
                if cached.getState().contains(self.atspi.STATE_SHOWING):
                    return cached
            except Exception:
                pass
        deadline = time.monotonic() + timeout
        while True:
            self.root = self._application() or self.root
            node = self._search(name, showing=True)
            if node is not None:
                self.cache[name] = node
                return node
            if self.process.poll() is not None:
                raise E2EError("the program ended (status %s) while looking for \"%s\"\n%s"
                               % (self.process.returncode, name, self._log_tail()))
            if time.monotonic() > deadline:
                raise E2EError("no showing control named \"%s\" within %.0f s" % (name, timeout))
            time.sleep(0.2)

    def is_checked(self, name):
        return self.find(name).getState().contains(self.atspi.STATE_CHECKED)

    def value(self, name):
        """The numeric value of an edit or knob."""
        return self.find(name).queryValue().currentValue

    def text(self, name):
        node = self.find(name)
        try:
            return node.queryText().getText(0, -1)
        except NotImplementedError:
            return node.name

    def wait_for(self, condition, what, timeout=FIND_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if condition():
                    return
            except E2EError:
                raise
            except Exception:
                pass
            time.sleep(0.1)
        raise E2EError("timed out after %.0f s waiting for: %s" % (timeout, what))

    def screenshot(self, path):
        """Saves the whole screen as a picture (ImageMagick's import), for a failure report."""
        if not _which("import"):
            return False
        result = subprocess.run(["import", "-window", "root", path],
                                env=dict(os.environ, DISPLAY=self.suite.display.name),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return result.returncode == 0

    # --- acting like a user

    def _xdotool(self, *args):
        command = ["xdotool"] + [str(a) for a in args]
        result = subprocess.run(command, env=dict(os.environ, DISPLAY=self.suite.display.name),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        if result.returncode != 0:
            raise E2EError("%s failed: %s" % (" ".join(command), result.stderr.decode(errors="replace")))

    def center(self, name):
        """The screen point a click on the control goes to. A control scrolled
        out of its view still counts as showing; the point must then lie
        inside every enclosing control too, or the click would hit another."""
        node = self.find(name)
        box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        if box.width <= 0 or box.height <= 0:
            raise E2EError("\"%s\" has no area on the screen" % name)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        parent = node.parent
        while parent is not None and parent is not self.root:
            try:
                outer = parent.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
            except NotImplementedError:
                break
            if outer.width > 0 and outer.height > 0 and not (
                    outer.x <= x < outer.x + outer.width and outer.y <= y < outer.y + outer.height):
                raise E2EError("\"%s\" lies outside the visible part of \"%s\" (scrolled out of view?)"
                               % (name, parent.name))
            parent = parent.parent
        return x, y

    def click(self, name):
        x, y = self.center(name)
        self._xdotool("mousemove", "--sync", x, y)
        self._xdotool("click", "1")

    def key(self, *keys):
        self._xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self._xdotool("type", "--delay", "30", "--", text)

    def enter(self, name, text):
        """Clicks into an edit, replaces its text and confirms with Return."""
        self.click(name)
        self.key("ctrl+a")
        self.type(text)
        self.key("Return")


# ------------------------------------------------------------------ running

class Suite:
    def __init__(self, program):
        self.program = program
        self.display = None
        self.accessibility = None

    def __enter__(self):
        self.display = Display()
        try:
            self.accessibility = Accessibility(self.display.name)
        except BaseException:
            self.display.close()
            raise
        return self

    def __exit__(self, *exc):
        if self.accessibility:
            self.accessibility.close()
        if self.display:
            self.display.close()
        return False


def _program_from_arguments():
    if len(sys.argv) < 2:
        sys.stderr.write("usage: %s PROGRAM [SCENARIO...]\n" % sys.argv[0])
        sys.exit(2)
    program = os.path.abspath(sys.argv[1])
    if not os.access(program, os.X_OK):
        sys.stderr.write("not a program: %s\n" % program)
        sys.exit(2)
    return program, sys.argv[2:]


def _in_own_session():
    """Runs this script again inside its own D-Bus session, once."""
    if os.environ.get(SESSION_MARK):
        return
    runner = _which("dbus-run-session")
    if not runner:
        sys.stderr.write("FAIL: dbus-run-session is missing (scripts/deps installs the package dbus)\n")
        sys.exit(1)
    env = dict(os.environ)
    env[SESSION_MARK] = "1"
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    # Its own process group: a signal reaches the session bus and the inner
    # run alike, and the inner run cleans up after itself.
    child = subprocess.Popen([runner, "--", sys.executable] + sys.argv, env=env, start_new_session=True)

    def forward(signum, frame):
        try:
            os.killpg(child.pid, signum)
        except ProcessLookupError:
            pass
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, forward)
    sys.exit(child.wait())


class Interrupted(BaseException):
    """The suite was told to stop (a test runner's time-out)."""


def _stop_on_signals():
    """A time-out of the test runner ends the run through the clean-up below,
    so that no Xvfb, bus or program is left behind."""
    def stop(signum, frame):
        raise Interrupted("stopped by signal %d" % signum)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stop)


def _keep_screen(app, name):
    """The screen at a failure, kept where DSP_E2E_ARTIFACTS says (or the temporary folder)."""
    if app is None or app.process.poll() is not None:
        return
    folder = os.environ.get("DSP_E2E_ARTIFACTS") or tempfile.gettempdir()
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "e2e-%s.png" % name)
    if app.screenshot(path):
        print("     screen at the failure: %s" % path, flush=True)


def run_scenarios(scenarios):
    """scenarios: list of (name, function(app), keyword arguments for App)."""
    program, wanted = _program_from_arguments()
    if not _which("xdotool"):
        sys.stderr.write("FAIL: xdotool is missing (scripts/deps installs it)\n")
        sys.exit(1)
    _in_own_session()
    _stop_on_signals()
    failures = 0
    try:
        with Suite(program) as suite:
            for name, scenario, options in scenarios:
                if wanted and name not in wanted:
                    continue
                started = time.monotonic()
                app = None
                try:
                    app = App(suite, **options)
                    scenario(app)
                    print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
                except (E2EError, AssertionError) as error:
                    failures += 1
                    print("FAIL %s: %s" % (name, error or traceback.format_exc()), flush=True)
                    _keep_screen(app, name)
                except Exception:
                    failures += 1
                    print("FAIL %s:\n%s" % (name, traceback.format_exc()), flush=True)
                    _keep_screen(app, name)
                finally:
                    if app is not None:
                        app.dispose()
    except Skip as reason:
        print("SKIP: %s" % reason, flush=True)
        sys.exit(SKIP)
    except (E2EError, Interrupted) as error:
        print("FAIL: %s" % error, flush=True)
        sys.exit(1)
    sys.exit(1 if failures else 0)
