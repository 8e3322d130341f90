"""Sending the letter to a recipient list of five lines whose third line is blank, and a
send killed part way that goes on where it stopped."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import pyatspi

from quillory_driver import EventLog, Program, check, gone, wait_for


def send_to_a_list(folder):
    inbox = tempfile.mkdtemp(prefix="quillory-inbox-")
    server = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "slow_smtp_server.py"),
                               inbox, "0.6"], stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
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
        steps = EventLog("object:text-changed:insert")
        program.press_and_go_on(program.find("push button", "Send"))
        # The blank line is named before anything goes; the person sends anyway.
        check_box = program.find("dialog", "Check before sending")
        findings = pyatspi.findDescendant(check_box, lambda n: n.getRoleName() == "label").name
        check("1 recipient has no address: line 3." in findings, findings)
        program.press_and_go_on(program.find("push button", "Send anyway", within=check_box))

        progress = program.find("dialog", "Progress")
        overall = program.find("progress bar", "Overall progress", within=progress)
        seen_bars = []
        warnings = []

        def sent_four_answering_alerts():
            value = int(overall.queryValue().currentValue)
            if not seen_bars or seen_bars[-1] != value:
                seen_bars.append(value)
            alert = pyatspi.findDescendant(program.app, lambda n: n is not None and n.getRoleName() == "alert")
            if alert is not None:
                warnings.append(pyatspi.findDescendant(alert, lambda n: n.getRoleName() == "label").name)
                program.press(pyatspi.findDescendant(alert, lambda n: n.getRoleName() == "push button"))
                wait_for(lambda: gone(alert), "the warning to close")
            return len([f for f in os.listdir(inbox) if f.endswith(".eml")]) >= 4

        wait_for(sent_four_answering_alerts, "four messages in the inbox")
        wait_for(lambda: not progress.getState().contains(pyatspi.STATE_SHOWING), "the end of the send")
        seen_bars.append(int(overall.queryValue().currentValue))
        report = program.find("dialog", "Send report")

        # The blank line has no address: it gets no letter, the server is never asked,
        # and nothing failed; the report counts it apart.
        check(warnings == [], f"no failure box: {warnings}")
        program.find("label", "Sent 4 of 5; 0 failed; 1 skipped", within=report)
        failures = program.find("table", "Failed recipients", within=report)
        check(failures.queryTable().nRows == 1, "the report names the one contact without an address")
        program.press(program.find("push button", "Close", within=report))
        wait_for(lambda: gone(report), "the report to close")
        sending = [text for text in steps.of("object:text-changed:insert", "Step")
                   if re.fullmatch(r"Sending email\.\.\.\.\d+/\d+", text)]
        steps.close()
        check(sending == [f"Sending email....{n}/4" for n in range(1, 5)],
              f"the dialog counts the addresses in order: {sending}")
        check(seen_bars[-1] == 100 and all(v in (0, 25, 50, 75, 100) for v in seen_bars),
              f"bar 2 moves in quarters: {seen_bars}")
        received = sorted(f for f in os.listdir(inbox) if f.endswith(".eml"))
        envelopes = [open(os.path.join(inbox, f), "rb").readline().decode().split(": ", 1)[1].strip() for f in received]
        check(envelopes == ["ann@example.org", "ben@example.org", "cat@example.org", "dan@example.org"],
              f"four messages in list order: {envelopes}")
    finally:
        program.close()
        server.terminate()


def received_addresses(inbox):
    received = sorted(f for f in os.listdir(inbox) if f.endswith(".eml"))
    return [open(os.path.join(inbox, f), "rb").readline().decode().split(": ", 1)[1].strip() for f in received]


def start_list_send(program, port, listing, subject="Happy birthday"):
    program.find("frame", "Quillory Template [ENBirthday.htm]")
    program.select_tab("Email")
    program.set_text(program.find("text", "Server address"), "127.0.0.1")
    program.set_text(program.find("text", "Port"), port)
    program.set_text(program.find("text", "From:"), "kate@example.org")
    program.set_text(program.find("text", "Subject"), subject)
    program.press(program.find("radio button", "Use recipient list"))
    program.set_text(program.find("text", "Recipient List"), listing)
    program.press_and_go_on(program.find("push button", "Send"))


def kill_during_a_list_and_resume(folder):
    """The program is killed with SIGKILL while a list goes out; started again, it goes on
    where the journal says it stopped, and every address gets its letter exactly once."""
    inbox = tempfile.mkdtemp(prefix="quillory-inbox-")
    server = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "slow_smtp_server.py"),
                               inbox, "0.1", "1.5"], stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    listing = os.path.join(tempfile.mkdtemp(prefix="quillory-list-"), "eight.txt")
    addresses = [f"reader{n}@example.org" for n in range(1, 9)]
    with open(listing, "w") as f:
        f.write("\n".join(addresses) + "\n")
    program = Program(folder, keep_settings=True)
    try:
        start_list_send(program, port, listing)
        # Killed while the server greets the fourth connection or a later one (a long
        # greeting, a short message): that message has not begun, so nothing can have
        # arrived that the journal lacks.
        wait_for(lambda: len(received_addresses(inbox)) >= 3 and os.path.exists(os.path.join(inbox, "greeting")),
                 "three messages sent and the next one begun")
        os.kill(program.process.pid, signal.SIGKILL)
        program.process.wait()
        # The person's settings folder outlives the program; each run here has a fresh one.
        index = tempfile.mkdtemp(prefix="quillory-sends-")
        shutil.copytree(program.path("unfinished-sends"), index, dirs_exist_ok=True)
    finally:
        program.close()
    before = received_addresses(inbox)
    check(len(before) < len(addresses), f"the kill came before the end: {before}")
    with open(listing + ".journal", encoding="utf-8") as f:
        journalled = [line.split("\t")[3] for line in f.read().splitlines() if "\tsent\t" in line]
    check(journalled == before, f"the journal names what arrived: {journalled} / {before}")

    program = Program(folder, keep_settings=True,
                      prepare=lambda f: shutil.copytree(index, os.path.join(f, "unfinished-sends")))
    try:
        # Started again, the program offers the send that stopped. Before answering, the
        # person changes the subject box and sets a pace of one message a minute: the rest
        # of the list still gets the letter as it was, at the pace it had (none).
        offer = program.find("alert", "Unfinished send")
        text = pyatspi.findDescendant(offer, lambda n: n.getRoleName() == "label").name
        check("stopped" in text and f"after {len(before)} of {len(addresses)}." in text
              and "to eight.txt" in text, text)
        for button in ("Resume", "Show", "Discard"):
            program.find("push button", button, within=offer)
        # Show: the letter the first recipient still to go gets, in a window of its own;
        # closed, the offer comes again.
        program.press(program.find("push button", "Show", within=offer))
        shown = program.find("dialog", f"The letter to {addresses[len(before)]}, as it will go out")
        program.press(program.find("push button", "Close", within=shown))
        wait_for(lambda: gone(shown), "the letter's window to close")
        offer = program.find("alert", "Unfinished send")
        program.select_tab("Email")
        program.set_text(program.find("text", "Subject"), "A changed subject")
        program.select_tab("Preferences")
        program.set_text(program.find("text", "At most messages a minute"), "1")
        program.press(program.find("push button", "Resume", within=offer))
        wait_for(lambda: len(received_addresses(inbox)) >= len(addresses), "the rest of the list")
        progress = program.find("dialog", "Progress")
        wait_for(lambda: not progress.getState().contains(pyatspi.STATE_SHOWING), "the end of the send")
        after = received_addresses(inbox)
        check(sorted(after) == sorted(addresses), f"each address exactly once: {after}")
        check(after[len(before):] == addresses[len(before):], f"the rest in list order: {after}")
        for name in sorted(f for f in os.listdir(inbox) if f.endswith(".eml")):
            with open(os.path.join(inbox, name), "rb") as f:
                message = f.read().decode("utf-8", "replace")
            check("Subject: Happy birthday" in message, f"{name} carries the subject the send began with")
    finally:
        program.close()
        server.terminate()


if __name__ == "__main__":
    send_to_a_list(sys.argv[1])
    print("PASS send_to_a_list")
    kill_during_a_list_and_resume(sys.argv[1])
    print("PASS kill_during_a_list_and_resume")
