"""Sending the letter to a recipient list of five lines whose third line is blank."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

from quillory_driver import Program, check, wait_for


def send_to_a_list(folder):
    inbox = tempfile.mkdtemp(prefix="quillory-inbox-")
    server = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "slow_smtp_server.py"),
                               inbox, "0.6"], stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]", timeout=30)
        addresses = ["ann@example.org", "ben@example.org", "", "cat@example.org", "dan@example.org"]
        listing = program.path("db", "five.txt")
        with open(listing, "w") as f:
            f.write("\r\n".join(addresses) + "\r\n")

        program.select_tab("Email")
        program.set_text(program.find("text", "Server address"), "127.0.0.1")
        program.set_text(program.find("text", "Port"), port)
        program.set_text(program.find("text", "From:"), "kate@example.org")
        program.set_text(program.find("text", "Subject"), "Happy birthday")
        program.press(program.find("radio button", "Use recipient list"))
        program.set_text(program.find("text", "Recipient List"), listing)
        program.press_and_go_on(program.find("push button", "Send"))

        progress = program.find("dialog", "Progress")
        step = program.find("text", "Step", within=progress)
        overall = program.find("progress bar", "Overall progress", within=progress)
        seen_steps, seen_bars = [], []
        deadline = time.time() + 60
        warnings = 0
        while time.time() < deadline and len([f for f in os.listdir(inbox) if f.endswith(".eml")]) < 4:
            text = program.text_of(step)
            if not seen_steps or seen_steps[-1] != text:
                seen_steps.append(text)
            value = int(overall.queryValue().currentValue)
            if not seen_bars or seen_bars[-1] != value:
                seen_bars.append(value)
            alert = pyatspi.findDescendant(program.app, lambda n: n is not None and n.getRoleName() == "alert")
            if alert is not None:
                warnings += 1
                label = pyatspi.findDescendant(alert, lambda n: n.getRoleName() == "label")
                check(label.name == "Sending email failed.  Make sure you have an active internet connection.",
                      f"the blank line's failure is reported: {label.name!r}")
                program.press(pyatspi.findDescendant(alert, lambda n: n.getRoleName() == "push button"))
            time.sleep(0.1)
        wait_for(lambda: not progress.getState().contains(pyatspi.STATE_SHOWING), "the end of the send", 20)
        seen_bars.append(int(overall.queryValue().currentValue))

        check(warnings == 1, f"one failure report, for the blank line ({warnings})")
        sending = [s for s in seen_steps if s.startswith("Sending email....")]
        check(sending == sorted(sending) and "Sending email....5/5" in sending and "Sending email....1/5" in sending,
              f"the dialog counts the addresses: {seen_steps}")
        check(seen_bars[-1] == 100 and all(v in (0, 20, 40, 60, 80, 100) for v in seen_bars),
              f"bar 2 moves in fifths: {seen_bars}")
        received = sorted(f for f in os.listdir(inbox) if f.endswith(".eml"))
        envelopes = [open(os.path.join(inbox, f), "rb").readline().decode().split(": ", 1)[1].strip() for f in received]
        check(envelopes == ["ann@example.org", "ben@example.org", "cat@example.org", "dan@example.org"],
              f"four messages in list order: {envelopes}")
    finally:
        program.close()
        server.terminate()


if __name__ == "__main__":
    send_to_a_list(sys.argv[1])
    print("PASS send_to_a_list")
