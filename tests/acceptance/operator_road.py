#!/usr/bin/env python3
"""The operator's road, walked on the real program as a person walks it.

Starts the built `Quillon` on a fresh copy of the shipped demo machine (scripts/demo-machine plus the
sample jobs scripts/run.sh writes), under a virtual X server with a window manager, and drives it from
outside with keys on its real windows: menus by their mnemonics, the file dialog by typing the path,
message boxes and the stream's settings dialog answered by keys. It checks that the main window fits
the screen with the state pane and five task rows in sight, starts the program a second time (which
must say that one runs and end), opens and prints every sample to the end, holds and continues a job
(and lets it print to its end, or cancels it mid-job), resets, has a job too wide for the table refused from the window and from
the raster client (the refusal names the limit; the client exits non-zero), streams a job with the
raster client, drops one into the hot folder, and starts again on the demo machine's second printer
file to print the white sample there.

What it checks is what the operator sees, read from outside: window titles, the files the program
writes (the history file, the command log) and the observation file the program fills when
QUILLON_OBSERVE_FILE is set (each state text, prompt, message box, task row and progress shown, and
what of the main window lies on the screen).

Every step keeps a screenshot (<out>/NN-step.png). A failed step is named with its reason; the road
goes on where it can, and the run fails when any step failed.

The program gets its own display, channel folder (XDG_RUNTIME_DIR), temporary folder and raster
client's shared block (QUILLON_RIP_BLOCK), so another Quillon of the same user is neither reached nor
disturbed.

    operator_road.py --source TREE --build BUILD [--out DIR] [--steps a,b,...] [--samples x,y,...]
                     [--time-scale S] [--screen WxH]
    operator_road.py --source TREE --build BUILD --out DIR --part NAME=STEPS[:SAMPLES][@WxH] [--part ...]

The simulator's moves run at S times their real duration (default 0.25; 1 is real time);
QUILLON_ACCEPTANCE_TIME_SCALE sets the same from outside, and QUILLON_ACCEPTANCE_STEPS narrows the steps. --samples names
the sample files (their stems, e.g. sample-a4) the samples step prints, and hold takes the largest of
them; default every one. --screen is the virtual screen's size (default 1280x1024): the fits step checks
that the whole main window lies on it with the state pane and five task rows in sight. The steps
need nothing of each other but the start, so that the road can be walked in parts at the same time:
each --part is walked by a process of its own in DIR/NAME, side by side with the others
(tests/acceptance/CMakeLists.txt does that).
"""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

# The program's state text ids (the status pane shows their texts in the chosen language).
STATE_READY = 193
STATE_PRINTING = 198
STATE_PAUSED = 199

# Bounds. The road polls conditions; these only say how long a condition may take.
WINDOW_WAIT_S = 15  # a window or dialog appears or goes after a key
READY_AT_START_S = 60  # the program connects to the simulated boards
PRINT_START_S = 30  # Print until the state says printing
NO_PROGRESS_S = 60  # a printing job shows no progress and no state change for this long: stuck
JOB_LIMIT_S = 300  # one job from Print to Ready, whatever its progress
CANCEL_READY_S = 10  # Cancel until Ready again
HOLD_S = 10  # Hold until paused, Continue until printing again
STREAM_CLIENT_S = 180  # the raster client streams a job and ends
HOT_FOLDER_S = 180  # a dropped job printed and taken out of the folder
ROAD_LIMIT_S = 480  # the whole road; the test's own time limit in CTest is longer

ROAD = ["start", "fits", "again", "samples", "hold", "finish", "cancel", "reset", "refused", "stream", "hotfolder",
        "switch", "exit"]
LEAST_TASK_ROWS = 5  # task rows the main window keeps in sight on any screen it fits


class StepFailed(Exception):
    pass


class Fatal(Exception):
    """The program or the display is gone: no later step can run."""


def die_with_parent():
    # A child that outlives a killed test would keep a display or a program running.
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except OSError:
        pass


class Observer:
    """Reads the program's observation file as it grows: '<ms> <kind> <text>' lines."""

    def __init__(self, path):
        self.path = path
        self.lines = []  # (seconds seen by us, kind, text)
        self.offset = 0
        self.partial = b""

    def poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        # a line is taken only once its end has been written
        *complete, self.partial = (self.partial + data).split(b"\n")
        now = time.monotonic()
        for line in complete:
            parts = line.decode("utf-8", errors="replace").split(" ", 2)
            if len(parts) >= 2:
                self.lines.append((now, parts[1], parts[2] if len(parts) > 2 else ""))

    def mark(self):
        self.poll()
        return len(self.lines)

    def since(self, mark, kind=None):
        self.poll()
        return [l for l in self.lines[mark:] if kind is None or l[1] == kind]

    def states(self, mark=0):
        return [int(t.split(" ", 1)[0]) for _, _, t in self.since(mark, "state")]

    def state(self):
        s = self.states()
        return s[-1] if s else None

    def state_text(self):
        s = self.since(0, "state")
        return s[-1][2].split(" ", 1)[-1] if s else "(none yet)"

    def tail(self, count=25):
        self.poll()
        return "\n".join(f"    {k} {t}" for _, k, t in self.lines[-count:])


class Road:
    def __init__(self, args):
        self.args = args
        self.source = Path(args.source).resolve()
        self.build = Path(args.build).resolve()
        self.out = Path(args.out).resolve()
        self.bin = self.build / "bin"
        self.shot_number = 0
        self.procs = {}
        self.results = []  # (step, ok, message)
        self.started = time.monotonic()
        self.private = Path(tempfile.mkdtemp(prefix="quillon-road-"))  # short: local socket paths
        (self.private / "runtime").mkdir(mode=0o700)
        (self.private / "user").mkdir()
        self.home = self.out / "home"
        self.observe_path = self.out / "observe.log"
        self.observer = Observer(self.observe_path)
        self.samples = []
        self.durations = {}
        self.modes = {}  # sample name: the print mode its task row showed when opened
        self.display = None
        self.main_window = None

    # ---- processes -------------------------------------------------------------------------------

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        runtime = self.private / "runtime"
        user = self.private / "user"
        env.update(
            DISPLAY=self.display or "",
            QUILLON_HOME=str(self.home),
            QUILLON_OBSERVE_FILE=str(self.observe_path),
            # a private channel folder and temporary folder: no other program of this user is reached
            XDG_RUNTIME_DIR=str(runtime),
            TMPDIR=str(self.private),
            HOME=str(user),
            XDG_CONFIG_HOME=str(user / "config"),
            XDG_CACHE_HOME=str(user / "cache"),
            # the raster client's shared block, by default one name for the whole machine
            QUILLON_RIP_BLOCK=f"/quillon-road-{os.getpid()}",
            QT_QPA_PLATFORM="xcb",
        )
        env.update(extra)
        return env

    def spawn(self, name, argv, **kwargs):
        with open(self.out / f"{name}.log", "w") as log:
            proc = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, env=self.env(),
                                    preexec_fn=die_with_parent, **kwargs)
        self.procs[name] = proc
        return proc

    def stop(self, name, grace=5):
        proc = self.procs.pop(name, None)
        if not proc or proc.poll() is not None:
            return
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    def quillon_alive(self):
        proc = self.procs.get("quillon")
        return proc is not None and proc.poll() is None

    # ---- X ---------------------------------------------------------------------------------------

    def xdo(self, *args, check=True):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True, text=True,
                                timeout=20)
        if check and result.returncode != 0 and result.stderr.strip():
            raise StepFailed(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
        return result.stdout

    def windows(self):
        """Visible top-level windows with a name: {id: name}."""
        ids = self.xdo("search", "--onlyvisible", "--name", ".", check=False).split()
        found = {}
        for wid in ids:
            name = self.xdo("getwindowname", wid, check=False).strip()
            if name:
                found[wid] = name
        return found

    def wait_for(self, what, condition, timeout, every=0.2):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if not self.quillon_alive() and "quillon" in self.procs:
                raise Fatal(f"Quillon ended (exit code {self.procs['quillon'].returncode}) while waiting for {what}")
            if time.monotonic() >= deadline:
                raise StepFailed(f"no {what} within {timeout:g} s")
            time.sleep(every)

    def wait_window(self, pattern, timeout=WINDOW_WAIT_S, exclude=()):
        regex = re.compile(pattern)

        def found():
            for wid, name in self.windows().items():
                if wid not in exclude and regex.search(name):
                    return wid
            return None

        return self.wait_for(f"window named /{pattern}/", found, timeout)

    def wait_window_gone(self, wid, timeout=WINDOW_WAIT_S):
        self.wait_for(f"closing of window {wid}", lambda: wid not in self.windows(), timeout)

    def other_windows(self):
        return {w: n for w, n in self.windows().items() if w != self.main_window}

    def keys(self, wid, *keys):
        """Raises the window and presses the keys on it, as a person at the keyboard would."""
        self.xdo("windowactivate", "--sync", wid, check=False)
        self.xdo("key", "--delay", "80", *keys)

    def type_text(self, text):
        self.xdo("type", "--delay", "10", text)

    def shot(self, step):
        self.shot_number += 1
        name = f"{self.shot_number:02d}-{re.sub(r'[^A-Za-z0-9_.-]+', '-', step)}.png"
        subprocess.run(["import", "-window", "root", str(self.out / name)], env=self.env(), timeout=30,
                       capture_output=True)
        return name

    # ---- what the program shows -------------------------------------------------------------------

    def history(self):
        lines = []
        for file in sorted((self.home / "History").glob("*.dat")):
            for line in file.read_text(errors="replace").splitlines():
                fields = line.strip().split(">")
                if len(fields) >= 8:
                    lines.append(fields)
        return lines

    def history_of(self, name, before):
        return [f for f in self.history()[before:] if f[1] == name]

    def boxes_since(self, mark):
        return [t for _, _, t in self.observer.since(mark, "box")]

    def fail_on_box(self, mark, doing):
        boxes = self.boxes_since(mark)
        if boxes:
            self.dismiss_other_windows()
            raise StepFailed(f"{doing}: the program said \"{boxes[0]}\"")

    def dismiss_other_windows(self):
        """Answers whatever dialog is up with Escape (a message box's No or Cancel), bounded."""
        for _ in range(5):
            others = self.other_windows()
            if not others:
                return
            for wid in others:
                self.keys(wid, "Escape")
            time.sleep(0.5)

    def wait_state(self, wanted, mark, timeout, what):
        wanted = set(wanted if isinstance(wanted, (list, tuple, set)) else [wanted])
        return self.wait_for(what, lambda: any(s in wanted for s in self.observer.states(mark)), timeout)

    def wait_job_end(self, mark, what):
        """Waits for Ready after the printing state since `mark`, failing when the job stalls: no progress
        and no state change for NO_PROGRESS_S, or longer than JOB_LIMIT_S in all."""
        start = time.monotonic()
        last_change = start
        seen = len(self.observer.since(mark))
        while True:
            self.observer.poll()
            events = self.observer.since(mark)
            states = self.observer.states(mark)
            if STATE_PRINTING in states and states[-1] == STATE_READY:
                return time.monotonic() - start
            if len([e for e in events if e[1] in ("progress", "state")]) != seen:
                seen = len([e for e in events if e[1] in ("progress", "state")])
                last_change = time.monotonic()
            boxes = [t for _, k, t in events if k == "box"]
            if boxes:
                raise StepFailed(f"{what}: the program said \"{boxes[0]}\" while printing")
            if not self.quillon_alive():
                raise Fatal(f"Quillon ended while {what}")
            progress = [t for _, k, t in events if k == "progress"]
            where = f"state \"{self.observer.state_text()}\", progress {progress[-1] if progress else 0} %"
            if time.monotonic() - last_change > NO_PROGRESS_S:
                raise StepFailed(f"{what}: stuck for {NO_PROGRESS_S} s without progress ({where})")
            if time.monotonic() - start > JOB_LIMIT_S:
                raise StepFailed(f"{what}: not ended after {JOB_LIMIT_S} s ({where})")
            time.sleep(0.25)

    # ---- operator actions -------------------------------------------------------------------------

    def menu(self, *keys):
        self.keys(self.main_window, *keys)

    def open_file(self, path):
        mark = self.observer.mark()
        self.menu("alt+f", "o")  # File > Open
        dialog = self.wait_window(r"^Open\b", exclude=(self.main_window,))
        self.xdo("windowactivate", "--sync", dialog, check=False)
        # The dialog opens in Works, so a job there is named as the operator names it. A path typed key by
        # key marks every folder it passes in the dialog's list when the name field misses a focus change
        # under load; Return then enters that folder and empties the field.
        self.type_text(path.name if path.parent == self.home / "Works" else str(path))
        self.shot(f"open-dialog-{path.stem}")
        # The dialog's completer may take the first Return for itself: Return again while it stays.
        deadline = time.monotonic() + WINDOW_WAIT_S
        while dialog in self.windows():
            if time.monotonic() > deadline:
                raise StepFailed(f"the file dialog stayed open after typing {path} and Return")
            self.keys(dialog, "Return")
            try:
                self.wait_window_gone(dialog, timeout=2)
            except StepFailed:
                pass
        row = self.wait_for(f"task row of {path.name} (or a message)",
                            lambda: [t for _, k, t in self.observer.since(mark) if k in ("task", "box")], WINDOW_WAIT_S)
        self.fail_on_box(mark, f"opening {path.name}")
        cells = row[0].split("|")
        return cells

    def print_current(self, name):
        """Print > Print on the current task; returns the observation mark it started from."""
        mark = self.observer.mark()
        self.menu("alt+p", "p")
        self.wait_for(f"printing state or a message after Print of {name}",
                      lambda: STATE_PRINTING in self.observer.states(mark) or self.boxes_since(mark), PRINT_START_S)
        self.fail_on_box(mark, f"Print of {name}")
        return mark

    def answer_box(self, mark, pattern, keys, what):
        """Waits for the message box whose text matches, answers it by keys; returns its text."""
        regex = re.compile(pattern)
        box = self.wait_for(what, lambda: [t for t in self.boxes_since(mark) if regex.search(t)], WINDOW_WAIT_S)[0]
        wid = self.wait_window(".", exclude=(self.main_window,))
        self.shot(what)
        self.keys(wid, *keys)
        self.wait_window_gone(wid)
        return box

    # ---- the road ---------------------------------------------------------------------------------

    def prepare(self):
        if self.out.exists():
            shutil.rmtree(self.out)
        self.out.mkdir(parents=True)
        self.start_x_server()  # it comes up while the demo folder is filled
        env = dict(os.environ, QUILLON_HOME=str(self.home), QUILLON_BUILD_DIR=str(self.build), QUILLON_PREPARE_ONLY="1")
        result = subprocess.run(["bash", str(self.source / "scripts" / "run.sh")], env=env, capture_output=True,
                                text=True, timeout=300)
        (self.out / "prepare.log").write_text(result.stdout + result.stderr)
        if result.returncode != 0:
            raise Fatal(f"scripts/run.sh could not fill the demo folder (exit {result.returncode}): "
                        f"{(result.stdout + result.stderr).strip()[-400:]}")
        self.speed_up_simulator()
        works = self.home / "Works"
        # the demo's own sample jobs; the road's other jobs (too-wide.prn) may lie beside them
        self.samples = sorted(p for p in works.iterdir() if p.suffix.lower() in (".prn", ".prt")
                              and p.name.startswith("sample-")) if works.is_dir() else []
        if not self.samples:
            raise Fatal("scripts/run.sh wrote no sample job into Works")

    def speed_up_simulator(self):
        """The simulator's own setting for faster moves, in the copy only: every pass still goes through
        the card and the heads, the carriage just crosses sooner."""
        ini = self.home / "simulator.ini"
        lines = ini.read_text().splitlines() if ini.exists() else ["[Simulator]"]
        key = f"MotionTimeScale={self.args.time_scale}"
        section = None
        for i, line in enumerate(lines):
            stripped = line.strip()
            if stripped.startswith("["):
                if section == "simulator":
                    lines.insert(i, key)
                    break
                section = stripped.strip("[]").strip().lower()
            elif section == "simulator" and stripped.split("=")[0].strip().lower() == "motiontimescale":
                lines[i] = key
                break
        else:
            lines += [] if section == "simulator" else ["[Simulator]"]
            lines.append(key)
        ini.write_text("\n".join(lines) + "\n")

    def start_x_server(self):
        read, write = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{self.args.screen}x24", "-nolisten",
                            "tcp", "-noreset"], pass_fds=(write,))
        os.close(write)
        self.display_pipe = read

    def step_start(self):
        read = self.display_pipe
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            if not select.select([read], [], [], max(deadline - time.monotonic(), 0))[0]:
                break
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise Fatal("the virtual X server did not start")
        self.display = f":{number.decode().strip()}"
        self.spawn("openbox", ["openbox", "--sm-disable"])
        self.wait_for("window manager", self.wm_running, 15)
        self.launch()
        return self.shot("started")

    def launch(self):
        """Starts Quillon and waits for its main window and Ready; returns the window's title."""
        mark = self.observer.mark()
        self.spawn("quillon", [str(self.bin / "Quillon")], cwd=str(self.home))
        try:
            self.main_window = self.wait_window(r"^\s*Quillon for ", timeout=READY_AT_START_S)
        except StepFailed as e:
            raise Fatal(f"the main window did not appear: {e}")
        self.wait_state(STATE_READY, mark, READY_AT_START_S, "state Ready after start")
        self.fail_on_box(mark, "start")
        return self.windows().get(self.main_window, "")

    def step_fits(self):
        """The whole main window lies on the screen, seen from outside, and the program shows the state pane and
        at least five task rows on it (its layout line: '<x>,<y> <w>x<h> screen <w>x<h> state <w>x<h> rows <n>')."""
        screen_w, screen_h = (int(n) for n in self.args.screen.split("x"))
        # xwininfo, not xdotool, whose position of a framed window counts the frame twice
        info = subprocess.run(["xwininfo", "-id", self.main_window], env=self.env(), capture_output=True, text=True,
                              timeout=20).stdout
        found = [re.search(rf"{key}:\s+(-?\d+)", info) for key in ("Absolute upper-left X", "Absolute upper-left Y",
                                                                    "Width", "Height")]
        if not all(found):
            raise StepFailed(f"xwininfo told nothing of the main window: {info.strip()[-200:]}")
        x, y, w, h = (int(m.group(1)) for m in found)
        if x < 0 or y < 0 or x + w > screen_w or y + h > screen_h:
            raise StepFailed(f"the main window lies at {x},{y} {w}x{h}, beyond the {self.args.screen} screen")
        pattern = re.compile(r"(-?\d+),(-?\d+) (\d+)x(\d+) screen (\d+)x(\d+) state (\d+)x(\d+) rows (\d+)")
        def settled():
            lines = [pattern.fullmatch(t.strip()) for _, _, t in self.observer.since(0, "layout")]
            return lines[-1] if lines and lines[-1] else None
        shown = [int(n) for n in self.wait_for("the window's layout line", settled, WINDOW_WAIT_S).groups()]
        fx, fy, fw, fh, _, _, state_w, state_h, rows = shown
        self.shot("fits")
        if fx < 0 or fy < 0 or fx + fw > screen_w or fy + fh > screen_h:
            raise StepFailed(f"the main window with its frame lies at {fx},{fy} {fw}x{fh}, beyond the screen")
        if state_w < 100 or state_h < 100:
            raise StepFailed(f"only {state_w}x{state_h} of the state pane is on the screen")
        if rows < LEAST_TASK_ROWS:
            raise StepFailed(f"{rows} task rows are on the screen, not {LEAST_TASK_ROWS}")
        return f"window {w}x{h} at {x},{y}; state pane {state_w}x{state_h}; {rows} task rows"

    def step_again(self):
        """Quillon started a second time: it says that one runs and ends; the first goes on."""
        second = self.spawn("quillon-again", [str(self.bin / "Quillon")], cwd=str(self.home))
        try:
            self.wait_for("the second start's end", lambda: second.poll() is not None, WINDOW_WAIT_S)
        except StepFailed:
            self.shot("second-start-stays")
            raise StepFailed("a second start of Quillon still runs beside the first")
        self.procs.pop("quillon-again", None)
        told = (self.out / "quillon-again.log").read_text(errors="replace").strip()
        if "running" not in told:
            raise StepFailed(f"the second start ended (exit {second.returncode}) without saying that Quillon runs: "
                             f"{told[-300:] or 'nothing'}")
        mains = [w for w, n in self.windows().items() if re.search(r"^\s*Quillon for ", n)]
        if mains != [self.main_window] or self.observer.state() != STATE_READY:
            raise StepFailed(f"after the second start: main windows {mains}, state \"{self.observer.state_text()}\"")
        self.shot("second-start")
        return told.splitlines()[-1]

    def wm_running(self):
        proc = self.procs.get("openbox")
        if not proc or proc.poll() is not None:
            raise Fatal("the window manager ended")
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(), capture_output=True,
                             text=True).stdout
        return "window id" in out

    def step_samples(self):
        failures = []
        chosen = [n.strip() for n in self.args.samples.split(",") if n.strip()]
        unknown = [n for n in chosen if n not in {p.stem for p in self.samples}]
        if unknown:
            raise StepFailed(f"no sample named {', '.join(unknown)} in Works")
        for sample in [p for p in self.samples if not chosen or p.stem in chosen]:
            try:
                self.print_sample(sample)
            except StepFailed as e:
                self.shot(f"sample-{sample.stem}-FAILED")
                failures.append(f"{sample.name}: {e}")
                self.recover()
        if failures:
            raise StepFailed("; ".join(failures))
        return ", ".join(f"{n} {d:.0f} s" for n, d in self.durations.items())

    def print_sample(self, sample):
        cells = self.open_file(sample)
        # the task row: name, state, colours, size, resolution, print mode, speed, direction, passes, ...
        shown = dict(zip(["mode", "speed", "direction", "passes"], cells[6:10])) if len(cells) > 9 else {}
        self.modes[sample.name] = shown.get("mode", "").strip()
        blank = [k for k, v in shown.items() if not v.strip() or (k == "passes" and v.strip() == "0")]
        self.shot(f"opened-{sample.stem}")
        # a blank choice is a fault of its own; the print still shows what else goes wrong
        faults = [f"opened with blank {', '.join(blank)} in the task list (row: {'|'.join(cells[1:10])})"] if blank else []
        try:
            self.print_opened(sample)
        except StepFailed as e:
            faults.append(str(e))
        if faults:
            raise StepFailed("; ".join(faults))

    def print_opened(self, sample):
        before = len(self.history())
        mark = self.print_current(sample.name)
        self.shot(f"printing-{sample.stem}")
        self.durations[sample.name] = self.wait_job_end(mark, f"printing {sample.name}")
        self.shot(f"printed-{sample.stem}")
        lines = self.wait_for(f"history line of {sample.name}", lambda: self.history_of(sample.name, before), 10)
        if lines[-1][6] != "100.0":
            raise StepFailed(f"{sample.name} ended at {lines[-1][6]} % (history line {'>'.join(lines[-1])})")

    def road_sample(self):
        """The sample for hold and cancel: the longest print (it is cancelled early, so its length costs
        nothing, and it leaves the most time for the keys to land mid-job), among the samples named if any."""
        if self.durations:
            return self.home / "Works" / max(self.durations, key=self.durations.get)
        chosen = {n.strip() for n in self.args.samples.split(",") if n.strip()}
        return max([p for p in self.samples if p.stem in chosen] or self.samples, key=lambda p: p.stat().st_size)

    def step_hold(self):
        sample = self.road_sample()
        self.open_file(sample)
        self.hold_history = len(self.history())
        mark = self.print_current(sample.name)
        self.wait_for("progress of the job before Hold", lambda: self.observer.since(mark, "progress"), NO_PROGRESS_S)
        hold = self.observer.mark()
        self.menu("alt+p", "h")  # Print > Hold
        self.wait_state(STATE_PAUSED, hold, HOLD_S, "paused state after Hold")
        self.fail_on_box(hold, "Hold")
        if STATE_READY in self.observer.states(mark):
            raise StepFailed(f"{sample.name} ended before Hold took effect")
        # the pass under way may still end (on a loaded machine well after the paused state shows); after
        # that a held job must not go on
        held_at = time.monotonic()
        def at_rest():
            progress = self.observer.since(hold, "progress")
            last = max(held_at, progress[-1][0]) if progress else held_at
            return time.monotonic() - last > 3
        self.wait_for("a held job at rest (no progress for 3 s)", at_rest, HOLD_S)
        paused_at = self.observer.mark()
        self.shot("held")
        time.sleep(2)  # watched for a while: nothing may move
        moved = [f"{k} {t}" for _, k, t in self.observer.since(paused_at) if k in ("progress", "state")]
        if moved:
            raise StepFailed(f"the held job went on: {', '.join(moved)}")
        go = self.observer.mark()
        self.menu("alt+p", "t")  # Print > Continue
        self.wait_state(STATE_PRINTING, go, HOLD_S, "printing state after Continue")
        self.wait_for("progress after Continue", lambda: self.observer.since(go, "progress"), NO_PROGRESS_S)
        self.shot("continued")
        self.hold_job = (sample, mark)
        return f"{sample.name} held and continued"

    def step_finish(self):
        """The job held and continued prints to its end and is recorded whole."""
        job = getattr(self, "hold_job", None)
        if not job:
            raise StepFailed("no held job to finish (hold did not get as far as Continue)")
        sample, mark = job
        self.wait_job_end(mark, f"printing {sample.name} after Continue")
        self.shot(f"finished-{sample.stem}")
        lines = self.wait_for(f"history line of {sample.name}", lambda: self.history_of(sample.name, self.hold_history),
                              10)
        if lines[-1][6] != "100.0":
            raise StepFailed(f"{sample.name} held and continued ended at {lines[-1][6]} % (history line "
                             f"{'>'.join(lines[-1])})")
        self.hold_job = None
        return f"{sample.name} printed to its end after Continue"

    def step_cancel(self):
        job = getattr(self, "hold_job", None)
        if not job or self.observer.state() != STATE_PRINTING:
            sample = self.road_sample()
            self.open_file(sample)
            job = (sample, self.print_current(sample.name))
            self.wait_for("progress before Cancel", lambda: self.observer.since(job[1], "progress"), NO_PROGRESS_S)
        sample, mark = job
        if STATE_READY in self.observer.states(mark):
            raise StepFailed(f"{sample.name} ended before Cancel could be pressed")
        before = len(self.history())
        ask = self.observer.mark()
        self.menu("alt+p", "c")  # Print > Cancel
        text = self.answer_box(ask, ".", ["alt+y"], "cancel-question")
        answered = time.monotonic()
        try:
            self.wait_state(STATE_READY, ask, CANCEL_READY_S, f"Ready within {CANCEL_READY_S} s of Cancel")
        except StepFailed:
            self.shot("cancel-not-ready")
            raise StepFailed(f"after \"{text}\" answered Yes the state stayed \"{self.observer.state_text()}\" "
                             f"for {CANCEL_READY_S} s")
        took = time.monotonic() - answered
        self.shot("cancelled")
        lines = self.wait_for("history line of the cancelled job", lambda: self.history_of(sample.name, before), 10)
        if lines[-1][6] == "100.0":
            raise StepFailed(f"the cancelled job was recorded as printed in full: {'>'.join(lines[-1])}")
        return f"Ready {took:.1f} s after Cancel; history {lines[-1][6]} %"

    def step_reset(self):
        mark = self.observer.mark()
        self.menu("alt+p", "r")  # Print > Reset
        # a reset while printing asks first; from Ready it goes straight on
        self.wait_for("state change after Reset", lambda: self.observer.since(mark, "state") or self.boxes_since(mark),
                      WINDOW_WAIT_S)
        if self.boxes_since(mark):
            self.answer_box(mark, ".", ["alt+y"], "reset-question")
        self.wait_for("Ready after Reset", lambda: self.observer.state() == STATE_READY, 60)
        self.shot("reset")
        return " -> ".join(str(s) for s in self.observer.states(mark))

    def stream(self, path, name):
        """Streams a file with the raster client and answers its print-settings dialog with OK and any message
        on the way with OK, as the operator would. Returns (exit code, messages shown, the client's output)."""
        known = set(self.windows())
        # what `bash scripts/run-tools.sh ripclient FILE` runs once the tree is built
        client = self.spawn(name, [str(self.bin / "ripclient"), str(path)])
        log = self.out / f"{name}.log"
        dialog = self.wait_for("the stream's print-settings dialog", lambda: [w for w in self.windows() if w not in known]
                               or (client.poll() is not None and "ended"), WINDOW_WAIT_S)
        if dialog == "ended":
            raise StepFailed(f"ripclient ended (exit {client.returncode}) before any dialog: "
                             f"{log.read_text().strip()[-300:]}")
        dialog = dialog[0]
        self.shot(f"{name}-dialog")
        answered = self.observer.mark()
        self.keys(dialog, "Return")  # the dialog's OK
        try:
            self.wait_window_gone(dialog, timeout=WINDOW_WAIT_S)
        except StepFailed:
            self.shot(f"{name}-dialog-stays")
            raise StepFailed("the stream's dialog did not take the operator's Return (it stayed open)")
        said = []
        deadline = time.monotonic() + STREAM_CLIENT_S
        while client.poll() is None:
            if time.monotonic() > deadline:
                self.shot(f"{name}-client-hangs")
                raise StepFailed(f"ripclient still running {STREAM_CLIENT_S} s after the dialog was answered "
                                 f"(state \"{self.observer.state_text()}\")")
            boxes = self.boxes_since(answered)
            if boxes:
                said += boxes
                self.answer_box(answered, ".", ["Return"], f"{name}-message")
                answered = self.observer.mark()
            time.sleep(0.2)
        self.procs.pop(name, None)
        return client.returncode, said, log.read_text(errors="replace").strip()

    def step_stream(self):
        sample = min(self.samples, key=lambda p: p.stat().st_size)
        before = len(self.history())
        mark = self.observer.mark()
        code, said, told = self.stream(sample, "ripclient")
        if said:
            verdict = "and ripclient exited 0 as if it had printed" if code == 0 else f"ripclient exited {code}"
            raise StepFailed(f"the stream was refused: the program said \"{said[0]}\"; {verdict} "
                             f"(its last words: {told.splitlines()[-1] if told else 'none'})")
        if code != 0:
            self.shot("stream-client-failed")
            raise StepFailed(f"ripclient exited {code}: {told[-300:]}")
        if STATE_PRINTING not in self.observer.states(mark):
            raise StepFailed("the streamed job never showed the printing state")
        # the client is done once the machine has all lines; the heads may still be printing them
        self.wait_job_end(mark, "printing the streamed job")
        self.shot("streamed")
        lines = [f for f in self.history()[before:]]
        if not lines or lines[-1][6] != "100.0":
            raise StepFailed(f"no history line of a full print for the streamed job ({lines[-1:] or 'none'})")
        return f"ripclient exit 0, history {lines[-1][1]} {lines[-1][6]} %"

    def too_wide_job(self):
        """A job 10 cm wider than the table prints, written by the raster-file tool as a RIP would."""
        width_mm = float(self.printer_keys().get("maxprintwidth", "2520") or 2520) + 100
        path = self.home / "Works" / "too-wide.prn"
        if not path.exists():
            subprocess.run([str(self.bin / "ripfilewriter"), str(path), "--colours", "5", "--xres", "600", "--yres",
                            "600", "--width", str(round(width_mm / 25.4 * 600)), "--lines", "120"], check=True,
                           capture_output=True, timeout=60)
        return path, width_mm

    def refusal_names_limit(self, text, width_mm):
        # the system's message, then the limit and the job's value that break it
        numbers = [float(n) for n in re.findall(r"\d+(?:\.\d+)?", text)]
        return any(abs(n - width_mm) < 2 or abs(n - (width_mm - 100)) < 2 for n in numbers)

    def step_refused(self):
        """A job the table cannot take: Print says why with the limit and the job's value, nothing prints, the
        machine stays Ready; streamed, the raster client says it was refused and exits non-zero."""
        path, width_mm = self.too_wide_job()
        before = len(self.history())
        self.open_file(path)
        self.shot("too-wide-opened")
        mark = self.observer.mark()
        self.menu("alt+p", "p")
        text = self.answer_box(mark, ".", ["Return"], "too-wide-print-refused")
        if not self.refusal_names_limit(text, width_mm):
            raise StepFailed(f"Print of a job {width_mm:.0f} mm wide said \"{text}\": neither the limit nor the "
                             "job's width")
        if STATE_PRINTING in self.observer.states(mark):
            raise StepFailed("the refused job showed the printing state")
        code, said, told = self.stream(path, "ripclient-refused")
        if not said:
            raise StepFailed(f"the streamed job {width_mm:.0f} mm wide was not refused (ripclient exit {code})")
        if not self.refusal_names_limit(said[0], width_mm):
            raise StepFailed(f"the stream's refusal said \"{said[0]}\": neither the limit nor the job's width")
        if code == 0:
            raise StepFailed(f"the stream was refused (\"{said[0]}\") but ripclient exited 0: {told[-200:]}")
        self.wait_for("Ready after the refusals", lambda: self.observer.state() == STATE_READY, WINDOW_WAIT_S)
        if self.history()[before:]:
            raise StepFailed(f"a refused job got a history line: {'>'.join(self.history()[-1])}")
        return f"\"{text}\"; streamed: ripclient exit {code} ({told.splitlines()[-1] if told else 'silent'})"

    def hot_folder(self):
        printer = self.printer_keys()
        if printer.get("autodetectfileprintifuse", "0").strip() != "1":
            raise StepFailed("the demo machine ships with the hot folder off (AutoDetectFilePrintIfUse is not 1 in "
                             "its printer file) and no window turns it on")
        path = printer.get("autodetectfileprintpath", "").strip()
        return self.home / path if path else self.home / "HotFolder"  # a relative path: beside the program

    def printer_keys(self, suffix=""):
        """The keys of the current printer's section (or of its section named with the suffix, as "_list") in its
        printer file, names in lower case."""
        system = read_ini(self.home / "quillon.ini")
        file = system.get("system", {}).get("printerini", "")
        printers = read_ini(self.home / "cfg" / file) if file else {}
        names = printers.get("system_list", {}).get("printerlist", "").split("&")
        index = int(system.get("system", {}).get("printer", "0") or 0)
        name = names[index].strip().lower() if 0 <= index < len(names) else ""
        return printers.get(name + suffix, {})

    def hot_folder_sample(self):
        """The smallest sample made for the print mode the hot folder prints in (its printer's PrintTypeID,
        whatever the file's resolution): the job a RIP set up for this folder would deliver."""
        modes = self.printer_keys("_list").get("printtypedisplaylist", "").split("&")
        index = int(self.printer_keys().get("printtypeid", "0") or 0)
        mode = modes[index].strip() if 0 <= index < len(modes) else None
        made_for = [p for p in self.samples if self.modes.get(p.name) == mode]
        return min(made_for or self.samples, key=lambda p: p.stat().st_size)

    def step_hotfolder(self):
        folder = self.hot_folder()
        folder.mkdir(parents=True, exist_ok=True)
        sample = self.hot_folder_sample()
        dropped = folder / f"hot-{sample.name}"
        before = len(self.history())
        mark = self.observer.mark()
        staging = self.out / dropped.name
        shutil.copyfile(sample, staging)
        os.replace(staging, dropped)  # whole at once, as a finished copy lands
        self.shot("hotfolder-dropped")
        lines = self.wait_for(f"history line of {dropped.name}", lambda: self.history_of(dropped.name, before)
                              or self.boxes_since(mark) and "box", HOT_FOLDER_S, every=0.5)
        self.fail_on_box(mark, f"the hot folder's {dropped.name}")
        self.wait_for("Ready after the hot-folder job", lambda: self.observer.state() == STATE_READY, WINDOW_WAIT_S)
        self.shot("hotfolder-printed")
        if lines[-1][6] != "100.0":
            raise StepFailed(f"{dropped.name} ended at {lines[-1][6]} %")
        if STATE_PRINTING not in self.observer.states(mark):
            raise StepFailed("the hot-folder job never showed the printing state")
        self.wait_for(f"{dropped.name} taken out of the hot folder", lambda: not dropped.exists(), WINDOW_WAIT_S)
        return f"{dropped.name} printed and taken out of the folder"

    def step_switch(self):
        """The second printer of the demo machine: Quillon ended, the system file names the other printer file
        (as the settings page writes a printer switch), Quillon started again prints the white sample."""
        self.exit_program()
        ini = self.home / "quillon.ini"
        current = read_ini(ini).get("system", {}).get("printerini", "")
        others = sorted(p.name for p in (self.home / "cfg").glob("*.ini") if p.name != current)
        if not others:
            raise StepFailed(f"the demo machine has no printer file beside {current}")
        lines = ini.read_text().splitlines()
        for i, line in enumerate(lines):
            key = line.split("=", 1)[0].strip().lower()
            if key == "printerini":
                lines[i] = f"PrinterIni={others[0]}"
            elif key == "printer":
                lines[i] = "Printer=0"
        ini.write_text("\n".join(lines) + "\n")
        title = self.launch()
        printer = read_ini(self.home / "cfg" / others[0]).get("system_list", {}).get("printerlist", "").split("&")[0]
        if printer.strip().lower() not in title.lower():
            raise StepFailed(f"after the switch to {others[0]} the window says \"{title}\"")
        self.shot("second-printer")
        sample = next((p for p in self.samples if "white" in p.name), min(self.samples, key=lambda p: p.stat().st_size))
        cells = self.open_file(sample)
        self.print_opened(sample)
        return f"{title.strip()}: {sample.name} printed in {cells[6] if len(cells) > 6 else '?'}"

    def step_exit(self):
        return self.exit_program()

    def exit_program(self):
        self.shot("before-exit")
        mark = self.observer.mark()
        self.menu("alt+f", "x")  # File > Exit
        proc = self.procs["quillon"]
        deadline = time.monotonic() + 30
        while proc.poll() is None and time.monotonic() < deadline:
            if self.boxes_since(mark):
                self.answer_box(mark, ".", ["alt+y"], "exit-question")
                mark = self.observer.mark()
            time.sleep(0.2)
        if proc.poll() is None:
            self.shot("exit-hangs")
            raise StepFailed("Quillon still running 30 s after File > Exit")
        self.procs.pop("quillon")
        if proc.returncode != 0:
            raise StepFailed(f"Quillon exited with code {proc.returncode}")
        return "exit code 0"

    def recover(self):
        """After a failed step: closes dialogs and brings the machine back to Ready where it can."""
        if not self.quillon_alive():
            return
        try:
            self.dismiss_other_windows()
            if self.observer.state() != STATE_READY:
                mark = self.observer.mark()
                self.menu("alt+p", "r")
                try:
                    self.answer_box(mark, ".", ["alt+y"], "recover-reset-question")
                except StepFailed:
                    pass
                self.wait_for("Ready after the recovering Reset", lambda: self.observer.state() == STATE_READY, 60)
        except (StepFailed, subprocess.TimeoutExpired) as e:
            print(f"    (recovery after the failed step did not end in Ready: {e})")

    def run(self):
        steps = self.args.steps.split(",") if self.args.steps else ROAD
        # from outside, a subset of the part's steps (a part walked by CTest names its steps itself)
        picked = os.environ.get("QUILLON_ACCEPTANCE_STEPS", "")
        if picked:
            steps = [s for s in steps if s in picked.split(",")]
        try:
            self.prepare()
            print(f"   the demo folder took {time.monotonic() - self.started:.1f} s", flush=True)
            for step in ROAD:
                if step not in steps and step != "start":
                    continue
                if time.monotonic() - self.started > ROAD_LIMIT_S:
                    self.results.append((step, False, f"not run: the road took longer than {ROAD_LIMIT_S} s"))
                    continue
                print(f"-- {step}", flush=True)
                step_started = time.monotonic()
                try:
                    try:
                        detail = getattr(self, f"step_{step}")()
                    except (OSError, subprocess.SubprocessError) as e:
                        # a tool of the road itself failed (xdotool, import): the step could not be walked
                        traceback.print_exc()
                        raise StepFailed(f"the road's own tools failed: {e!r}")
                    self.results.append((step, True, detail or ""))
                    print(f"   {step} took {time.monotonic() - step_started:.1f} s", flush=True)
                except StepFailed as e:
                    self.shot(f"{step}-FAILED")
                    self.results.append((step, False, str(e)))
                    print(f"   FAILED {step}: {e}\n   last things the operator was shown:\n{self.observer.tail()}",
                          flush=True)
                    if step == "start":
                        raise Fatal(str(e))
                    self.recover()
                except Fatal as e:
                    self.results.append((step, False, f"{e} (the road ends here)"))
                    raise
        except Fatal as e:
            if self.display:
                self.shot("FATAL")
            if not self.results or self.results[-1][1]:
                self.results.append(("road", False, str(e)))
        finally:
            stopping = time.monotonic()
            for name in ["ripclient", "quillon", "openbox", "xvfb"]:
                self.stop(name)
            shutil.rmtree(self.private, ignore_errors=True)
            print(f"   the end took {time.monotonic() - stopping:.1f} s", flush=True)
        return self.report()

    def report(self):
        print("\nThe operator's road (screenshots in %s):" % self.out)
        for step, ok, message in self.results:
            print(f"  {'PASS' if ok else 'FAIL'} {step}: {message}")
        for log in ["quillon.log"]:
            path = self.out / log
            if path.exists() and path.read_text(errors="replace").strip():
                print(f"  {log}:\n" + "\n".join("    " + l for l in path.read_text(errors="replace").splitlines()[-15:]))
        command_logs = sorted((self.home / "test").glob("*command.log")) if self.home.exists() else []
        for log in command_logs:
            shutil.copyfile(log, self.out / log.name)
        passed = sum(1 for _, ok, _ in self.results if ok)
        failed = len(self.results) - passed
        print(f"{passed} passed, {failed} failed")
        return 0 if failed == 0 else 1


def read_ini(path):
    """[section] key=value, names in lower case and trimmed, as the program reads them."""
    sections, current = {}, None
    try:
        text = Path(path).read_text(errors="replace")
    except OSError:
        return sections
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and "]" in line:
            current = sections.setdefault(line[1:line.index("]")].strip().lower(), {})
        elif "=" in line and current is not None and not line.startswith(";"):
            key, value = line.split("=", 1)
            current[key.strip().lower()] = value.strip()
    return sections


def run_parts(args, parts):
    """Walks several parts of the road at the same time, each a process of its own (its own program,
    display and demo folder under OUT/<name>), and reports them one after the other. Fails when a part
    fails."""
    children = []
    for name, steps, samples, screen in parts:
        out = Path(args.out) / name
        out.mkdir(parents=True, exist_ok=True)
        log = open(out.parent / f"{name}.log", "w+")
        argv = [sys.executable, os.path.abspath(__file__), "--source", args.source, "--build", args.build,
                "--out", str(out), "--steps", steps, "--samples", samples, "--time-scale", str(args.time_scale),
                "--screen", screen or args.screen]
        children.append((name, log, subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT,
                                                     preexec_fn=die_with_parent)))
    failed = []
    for name, log, child in children:
        code = child.wait()
        log.seek(0)
        print(f"==== part {name} ({'passed' if code == 0 else f'FAILED, exit {code}'})\n{log.read()}", flush=True)
        log.close()
        if code != 0:
            failed.append(name)
    print(f"parts failed: {', '.join(failed)}" if failed else f"all {len(children)} parts passed")
    return 1 if failed else 0


def parse_screen(text):
    if not re.fullmatch(r"[1-9]\d{2,4}x[1-9]\d{2,4}", text):
        raise argparse.ArgumentTypeError(f"a screen is WIDTHxHEIGHT, e.g. 1366x768, not {text!r}")
    return text


def parse_part(text):
    """NAME=STEPS[:SAMPLES][@WxH], e.g. a=again,samples,exit:sample-a4 or f=fits,hold@1366x768"""
    name, _, rest = text.partition("=")
    rest, _, screen = rest.partition("@")
    steps, _, samples = rest.partition(":")
    if not re.fullmatch(r"[A-Za-z0-9_-]+", name) or not steps:
        raise argparse.ArgumentTypeError(f"a part is NAME=STEPS[:SAMPLES][@WxH], not {text!r}")
    return name, steps, samples, parse_screen(screen) if screen else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True, help="the source tree (scripts/run.sh, scripts/demo-machine)")
    parser.add_argument("--build", required=True, help="the build folder (bin/Quillon, bin/ripclient, ...)")
    parser.add_argument("--out", help="screenshots, logs and the demo folder; default BUILD/acceptance")
    parser.add_argument("--steps", default="",
                        help=f"comma-separated subset of {','.join(ROAD)} (start always runs)")
    parser.add_argument("--samples", default="", help="comma-separated sample stems the samples step prints; default all")
    parser.add_argument("--time-scale", type=float, default=float(os.environ.get("QUILLON_ACCEPTANCE_TIME_SCALE", 0.25)),
                        help="the simulator's MotionTimeScale for the run (1: real time; default 0.25)")
    parser.add_argument("--screen", type=parse_screen, default="1280x1024",
                        help="the virtual screen's size, WIDTHxHEIGHT (default 1280x1024)")
    parser.add_argument("--part", action="append", type=parse_part, default=[],
                        help="NAME=STEPS[:SAMPLES][@WxH]: walk this part in OUT/NAME on its own screen size; several "
                             "--part walk side by side")
    args = parser.parse_args()
    if not args.out:
        args.out = str(Path(args.build) / "acceptance")
    missing = [t for t in ["Xvfb", "openbox", "xdotool", "import", "xprop", "xwininfo"] if not shutil.which(t)]
    if missing:
        print(f"missing tools: {', '.join(missing)} (scripts/install-deps.sh installs them)")
        return 1
    programs = [p for p in ["Quillon", "ripclient", "ripfilewriter"] if not (Path(args.build) / "bin" / p).is_file()]
    if programs:
        print(f"not built in {args.build}/bin: {', '.join(programs)}")
        return 1
    if args.part:
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        return run_parts(args, args.part)
    road = Road(args)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    return road.run()


if __name__ == "__main__":
    sys.exit(main())
