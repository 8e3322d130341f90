"""The installed program run by an ordinary person: a first start that gives them their
own copies of the delivered files and sends the sample letter, and a start after a later
version was installed. Run by run_installed.sh as an unprivileged user.

Usage: test_installed_program.py first-start|later-version PREFIX INBOX LOGS
"""
import configparser
import email
import hashlib
import os
import subprocess
import sys
import time

import pyatspi
from Xlib import X, display

from quillory_driver import FAILURE_LIMIT, Program, check, wait_for
from window_manager import main_window, send_close

HOME = os.environ["HOME"]
DATA = os.path.join(HOME, ".local/share/quillory")
SETTINGS = os.path.join(HOME, ".config/quillory/qlr.ini")
MAIL_LETTER = os.path.join(HOME, ".cache/quillory/temp0001.htm")
HERE = os.path.dirname(os.path.abspath(__file__))


class InstalledProgram(Program):
    """The program started as installed, from PREFIX/bin, with the person's own folders."""

    def __init__(self, prefix, logs):
        self.folder = DATA
        self.log_path = os.path.join(logs, "program.log")
        self.log = open(self.log_path, "ab")
        environment = dict(os.environ)
        # Chromium keeps its sandbox when user namespaces let an ordinary user build it.
        if subprocess.run(["unshare", "-U", "true"], stderr=subprocess.DEVNULL).returncode == 0:
            environment.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
        self.process = subprocess.Popen([os.path.join(prefix, "bin", "quillory")], env=environment,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.app = wait_for(self._find_app, "the program on the accessibility bus")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        if sys.exc_info()[0] is not None:
            with open(self.log_path, "rb") as log:
                lines = [line for line in log.read().decode(errors="replace").splitlines()
                         if not line.startswith("  *") and line.strip()]
            print("program output:\n" + "\n".join(lines[-20:]), file=sys.stderr)

    def shows_sample_letter(self):
        check(self.find("frame", "Quillory Template [ENBirthday.htm]", timeout=FAILURE_LIMIT) is not None,
              "the sample template is loaded at start")
        check(self.preview_contains("Anna Miller", timeout=FAILURE_LIMIT), "the sample letter is shown")

    def window(self):
        """The program's main X window, found by its process id."""
        screen = display.Display()
        return screen, wait_for(lambda: main_window(screen, self.process.pid), "the main window on the X display")

    def alert_text(self):
        """The text of a message box the program shows, None without one (or once ended)."""
        try:
            alert = pyatspi.findDescendant(self.app, lambda n: n is not None and n.getRoleName() == "alert")
            if alert is None:
                return None
            label = pyatspi.findDescendant(alert, lambda n: n.getRoleName() == "label")
            return label.name if label else "?"
        except Exception:
            return None

    def close_window(self):
        """Closes the main window as a window manager's close button does, and waits for the
        program to end; a message box shown instead is a complaint."""
        screen, window = self.window()
        send_close(screen, window)
        deadline = time.time() + FAILURE_LIMIT
        while self.process.poll() is None and time.time() < deadline:
            complaint = self.alert_text()
            if complaint is not None:
                raise AssertionError(f"closing complained: {complaint}")
            time.sleep(0.2)
        check(self.process.poll() == 0, f"the program ended on close (exit status {self.process.poll()})")


def run_number():
    settings = configparser.ConfigParser(strict=False)
    settings.read(SETTINGS)
    return settings.getint("Run", "Number", fallback=0)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def first_start(prefix, inbox, logs):
    shared = os.path.join(prefix, "share", "quillory")
    server = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "smtp_test_server.py"), "--record", inbox],
                              stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    program = InstalledProgram(prefix, logs)
    try:
        program.shows_sample_letter()
        for delivered in ("templates/ENBirthday.htm", "templates/cake.jpg", "letters/birthday.txt", "db/sample.rcl",
                          "db/friends.csv"):
            check(digest(os.path.join(DATA, delivered)) == digest(os.path.join(shared, delivered)),
                  f"{delivered} was copied to the person's data folder")
        check(not os.path.exists(os.path.join(DATA, "help")), "help pages are read where installed")

        screen, window = program.window()
        with open(os.path.join(prefix, "share/applications/org.quillory.Quillory.desktop")) as f:
            wm_class = [line.split("=", 1)[1].strip() for line in f if line.startswith("StartupWMClass=")]
        check(window.get_wm_class() == ("quillory", wm_class[0]),
              f"WM_CLASS {window.get_wm_class()} matches the desktop entry's {wm_class}")
        icon = window.get_full_property(screen.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
        check(icon is not None and len(icon.value) > 2, "the window carries the program's icon")

        program.select_tab("Email")
        program.set_text(program.find("text", "Server address"), "127.0.0.1")
        program.set_text(program.find("text", "Port"), port)
        program.set_text(program.find("text", "From:"), "kate@example.org")
        program.set_text(program.find("text", "To:"), "anna@example.org")
        program.set_text(program.find("text", "Subject"), "Happy birthday")
        program.press(program.find("radio button", "Send a single email"))
        program.press_and_go_on(program.find("push button", "Send"))
        message = os.path.join(inbox, "0001.eml")
        wait_for(lambda: os.path.exists(message), "the letter at the SMTP server", FAILURE_LIMIT)
        with open(message, "rb") as f:
            sent = email.message_from_binary_file(f)
        html = [part.get_payload(decode=True).decode(part.get_content_charset() or "utf-8")
                for part in sent.walk() if part.get_content_type() == "text/html"]
        check(html and "Anna Miller" in html[0], "the sample letter went out")
        types = [part.get_content_type() for part in sent.walk()]
        check(len([t for t in types if t.startswith("image/")]) >= 2, f"with its pictures inline: {types}")
        check(os.path.isfile(MAIL_LETTER), "temp0001.htm is kept in the person's cache folder")
        progress = program.find("dialog", "Progress")
        wait_for(lambda: not progress.getState().contains(pyatspi.STATE_SHOWING), "the end of the send", FAILURE_LIMIT)

        # Help is read where it was installed.
        status = program.find("label", "Status")
        program.press(program.find("push button", "Help"))
        expected = os.path.join(shared, "help", "hlp4.htm")
        wait_for(lambda: status.description == expected, f"{expected} in the status bar")
        check(program.preview_contains("Port"), "the e-mail help page shows")

        program.close_window()
        check(run_number() == 1, "the settings were saved in the person's configuration folder")
    finally:
        program.close()
        server.terminate()

    # The person changes a template and deletes a sample letter.
    with open(os.path.join(DATA, "templates/ENThankYou.htm"), "a") as f:
        f.write("<!-- my own -->\n")
    os.remove(os.path.join(DATA, "letters/thankyou.txt"))


def later_version(prefix, inbox, logs):
    shared = os.path.join(prefix, "share", "quillory")
    changed = digest(os.path.join(DATA, "templates/ENThankYou.htm"))
    program = InstalledProgram(prefix, logs)
    try:
        program.shows_sample_letter()
        program.close_window()
    finally:
        program.close()
    for new in ("templates/ENWelcome.htm", "templates/ENWelcome.ini"):
        check(digest(os.path.join(DATA, new)) == digest(os.path.join(shared, new)), f"the new {new} appeared")
    check(digest(os.path.join(DATA, "templates/ENBusiness.htm")) == digest(os.path.join(shared, "templates/ENBusiness.htm")),
          "a template the person never changed is brought up to date")
    check(digest(os.path.join(DATA, "templates/ENThankYou.htm")) == changed, "the template the person changed is kept")
    check(not os.path.exists(os.path.join(DATA, "letters/thankyou.txt")), "a letter the person deleted stays deleted")
    check(run_number() == 2, "the person's settings are kept, not replaced by the delivered ones")


def unusable_data_folder(prefix, inbox, logs):
    """~/.local is a file: the person is told in a sentence, and the program goes on."""
    with open(os.path.join(HOME, ".local"), "w") as f:
        f.write("not a folder\n")
    program = InstalledProgram(prefix, logs)
    try:
        text = program.answer_alert("Quillory")
        check(text == f"Cannot create the folder {DATA}.", f"the message was {text!r}")
        program.answer_alert("Warning")  # no settings could be given: no last template
        wait_for(lambda: program.alert_text() is None, "the message boxes to close")
        program.close_window()
    finally:
        program.close()


if __name__ == "__main__":
    step, prefix, inbox, logs = sys.argv[1:5]
    steps = {"first-start": first_start, "later-version": later_version, "unusable-data-folder": unusable_data_folder}
    steps[step](prefix, inbox, logs)
    print(f"PASS {step}")
