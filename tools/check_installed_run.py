#!/usr/bin/env python3
"""Starts an installed program as a user would, under the display in $DISPLAY, and checks
that it opens its window, that its web process has loaded the given web-process module
from where the package put it, and that asking the window to close ends the program with
exit code 0. With no window manager under Xvfb, the close request goes to the window
itself, as WM_DELETE_WINDOW, the message a window manager sends.

Usage: check_installed_run.py --program /usr/bin/quorlinth --title Quorlinth --module PATH
"""

from __future__ import annotations

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from Xlib import X, Xatom, display, error
from Xlib.protocol import event


class CheckFailed(Exception):
    pass


def wait_for(what: str, probe, timeout: float):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    raise CheckFailed(f"no {what} within {timeout:.0f} s")


def all_windows(window):
    try:
        children = window.query_tree().children
    except error.XError:
        return
    for child in children:
        yield child
        yield from all_windows(child)


def shown_window(conn, title: str, pid: int):
    """The viewable window of that process and title, if there is one yet."""
    net_pid, net_name = conn.intern_atom("_NET_WM_PID"), conn.intern_atom("_NET_WM_NAME")
    utf8 = conn.intern_atom("UTF8_STRING")
    for window in all_windows(conn.screen().root):
        try:
            owner = window.get_full_property(net_pid, Xatom.CARDINAL)
            if owner is None or owner.value[0] != pid:
                continue
            name = window.get_full_property(net_name, utf8)
            text = name.value.decode("utf-8") if name else window.get_wm_name()
            if text == title and window.get_attributes().map_state == X.IsViewable:
                return window
        except error.XError:
            continue  # gone while the tree was read
    return None


def descendants(pid: int) -> list[int]:
    parents: dict[int, list[int]] = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The parent id is the second field after the command name in parentheses.
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        parents.setdefault(parent, []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def maps_module(pid: int, module: str) -> bool:
    try:
        return any(line.rstrip().endswith(" " + module)
                   for line in Path(f"/proc/{pid}/maps").read_text().splitlines())
    except OSError:
        return False


def ask_to_close(conn, window) -> None:
    message = event.ClientMessage(
        window=window, client_type=conn.intern_atom("WM_PROTOCOLS"),
        data=(32, [conn.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    conn.flush()


def check(program: str, title: str, module: str, home: Path, log: Path) -> None:
    # A user's own folders, fresh: the web view's data and the Downloads folder land there.
    env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
               XDG_CACHE_HOME=str(home / "cache"), XDG_CONFIG_HOME=str(home / "config"))
    conn = display.Display()
    with log.open("wb") as output:
        started = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=subprocess.STDOUT)
    try:
        window = wait_for(f"window titled {title!r}", lambda: shown_window(conn, title, started.pid), 60)
        print(f"check-installed-run: window {window.id:#x} titled {title!r} is shown")
        loaded = wait_for(f"web process that loaded {module}",
                          lambda: [p for p in descendants(started.pid) if maps_module(p, module)], 60)
        print(f"check-installed-run: web process {loaded[0]} loaded {module}")
        ask_to_close(conn, window)
        try:
            code = started.wait(30)
        except subprocess.TimeoutExpired as timeout:
            raise CheckFailed("the program did not end within 30 s of the close request") from timeout
        if code != 0:
            raise CheckFailed(f"the program ended with exit code {code} after its window closed")
        print("check-installed-run: closing the window ended the program with exit code 0")
    finally:
        if started.poll() is None:
            os.kill(started.pid, signal.SIGKILL)
            started.wait()
        conn.close()


def main() -> int:
    parser = argparse.ArgumentParser(description="Starts an installed program and closes its window.")
    parser.add_argument("--program", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--module", required=True, help="absolute path of the web-process module")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="installed-run-") as home:
        log = Path(home) / "output.txt"
        try:
            check(args.program, args.title, args.module, Path(home), log)
        except CheckFailed as failure:
            print(f"check-installed-run: {failure}; the program's output:", file=sys.stderr)
            print(log.read_text(errors="replace"), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
