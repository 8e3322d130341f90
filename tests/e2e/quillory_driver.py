"""Drives a running Quillory through AT-SPI, as a screen reader or a person would."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi
from gi.repository import GLib

# How long to wait for a state before calling it a failure: generous, because the tests
# share the machine with builds and other suites; every wait ends once its state holds.
FAILURE_LIMIT = 120

F5 = 0xFFC2
RETURN = 0xFF0D
TAB = 0xFF09
END = 0xFF57
CONTROL = 37  # the keycode of the left Control key


class Program:
    """Quillory started from a copy of the program folder, so each test has its own files."""

    def __init__(self, program_folder, keep_settings=False, prepare=None, in_place=False):
        """in_place starts the program in a folder an earlier Program made (a later run
        over the same files); that earlier Program removes the folder when it closes."""
        self.in_place = in_place
        if in_place:
            self.folder = program_folder
        else:
            self.folder = tempfile.mkdtemp(prefix="quillory-e2e-")
            shutil.copytree(program_folder, self.folder, dirs_exist_ok=True)
            if not keep_settings:
                os.remove(os.path.join(self.folder, "qlr.ini"))
        if prepare:
            prepare(self.folder)
        self.log = open(os.path.join(self.folder, "program.log"), "wb")
        self.process = subprocess.Popen([os.path.join(self.folder, "quillory")],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.app = wait_for(self._find_app, "the program on the accessibility bus")

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "Quillory" and app.get_process_id() == self.process.pid:
                return app
        return None

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def close(self):
        if sys.exc_info()[0] is not None:
            self.log.flush()
            with open(os.path.join(self.folder, "program.log"), "rb") as log:
                lines = [line for line in log.read().decode(errors="replace").splitlines()
                         if not line.startswith("  *") and line.strip()]
            print("program output:\n" + "\n".join(lines[-20:]), file=sys.stderr)
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        if not self.in_place:
            shutil.rmtree(self.folder, ignore_errors=True)

    # Finding things.
    def find(self, role, name=None, within=None, timeout=FAILURE_LIMIT, showing=None):
        def search():
            return pyatspi.findDescendant(within or self.app, lambda node: matches(node, role, name, showing))
        return wait_for(search, f"{role} {name!r}", timeout)

    def find_all(self, role, within=None):
        return pyatspi.findAllDescendants(within or self.app, lambda node: matches(node, role, None, None))

    def main_frame(self):
        return self.find("frame", lambda name: name.startswith("Quillory"))

    # Acting.
    def press(self, button):
        button.queryAction().doAction(0)

    def press_and_go_on(self, button):
        """Presses a button that opens a modal window: the program answers the press only
        once that window closes, so the press runs on its own thread."""
        def run():
            try:
                button.queryAction().doAction(0)
            except Exception:
                pass
        threading.Thread(target=run, daemon=True).start()
        time.sleep(0.5)

    def set_text(self, box, text):
        box.queryEditableText().setTextContents(text)

    def text_of(self, node):
        return text_or_empty(node)

    def select_tab(self, name):
        tab = self.find("page tab", name)
        self.press(tab)
        return tab

    def focus(self, node):
        node.queryComponent().grabFocus()
        wait_for(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), f"the focus in {node.name!r}")

    def key(self, keysym, control=False):
        if control:
            pyatspi.Registry.generateKeyboardEvent(CONTROL, None, pyatspi.KEY_PRESS)
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
        if control:
            pyatspi.Registry.generateKeyboardEvent(CONTROL, None, pyatspi.KEY_RELEASE)
        time.sleep(0.2)

    def answer_alert(self, caption, button="OK", timeout=FAILURE_LIMIT):
        alert = self.find("alert", caption, within=self.app, timeout=timeout)
        label = self.find("label", None, within=alert)
        text = label.name
        self.press(self.find("push button", button, within=alert))
        return text

    def choose_file(self, path, button="Open", timeout=FAILURE_LIMIT):
        def file_dialog():
            return pyatspi.findDescendant(self.app, lambda n: matches(n, "dialog", None, True) and
                                          pyatspi.findDescendant(n, lambda m: matches(m, "label", "File name:", None)))
        dialog = wait_for(file_dialog, "a file dialog", timeout)
        name_box = pyatspi.findDescendant(dialog, lambda n: n.getRoleName() == "text" and
                                          "file" in (n.name or "").lower() and
                                          n.getState().contains(pyatspi.STATE_EDITABLE))
        if name_box is None:
            name_box = [n for n in self.find_all("text", within=dialog)
                        if n.getState().contains(pyatspi.STATE_EDITABLE)][-1]
        self.set_text(name_box, path)
        self.press(self.find("push button", button, within=dialog))

    def preview_contains(self, wanted, timeout=FAILURE_LIMIT):
        """True once the letter in the preview pane shows the text."""
        def search():
            document = self.find("document web", None, timeout=timeout)
            return pyatspi.findDescendant(document, lambda n: wanted in (n.name or "") or
                                          wanted in text_or_empty(n))
        try:
            return wait_for(search, f"preview text {wanted!r}", timeout) is not None
        except TimeoutError:
            return False


class EventLog:
    """The program's accessibility events of the given kinds, in the order the program sent
    them. Nothing is sampled: every change the program announces is kept, however fast the
    changes follow each other. Call pump() to take in what has arrived."""

    def __init__(self, *kinds):
        self.kinds = kinds
        self.events = []
        for kind in kinds:
            pyatspi.Registry.registerEventListener(self._record, kind)

    def _record(self, event):
        try:
            self.events.append((event.type, event.source.name, event.any_data))
        except Exception:
            pass

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def of(self, kind, source_name):
        """The data of the events of a kind from the control with that accessible name."""
        self.pump()
        return [data for event_type, name, data in self.events
                if event_type.startswith(kind) and name == source_name]

    def close(self):
        for kind in self.kinds:
            pyatspi.Registry.deregisterEventListener(self._record, kind)


def text_or_empty(node):
    """The node's whole text, read in one call so that a text changing meanwhile is never
    read half old, half new."""
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return ""
    except Exception:
        return ""


def gone(node):
    """True once the node is no longer on screen, or no longer exists."""
    try:
        state = node.getState()
        return state.contains(pyatspi.STATE_DEFUNCT) or not state.contains(pyatspi.STATE_SHOWING)
    except Exception:
        return True


def matches(node, role, name, showing):
    if node is None:
        return False
    try:
        if node.getRoleName() != role:
            return False
        if name is not None:
            if callable(name):
                if not name(node.name or ""):
                    return False
            elif node.name != name:
                return False
        if showing is not None and node.getState().contains(pyatspi.STATE_SHOWING) != showing:
            return False
        return True
    except Exception:
        return False


def wait_for(probe, what, timeout=FAILURE_LIMIT):
    deadline = time.time() + timeout
    while True:
        try:
            found = probe()
        except Exception:
            found = None
        if found:
            return found
        if time.time() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(0.2)


def check(condition, message):
    if not condition:
        raise AssertionError(message)
