"""Closing the main window ends the program: during a send, with other windows open,
and after a close the person called off. Nothing typed is lost without a question."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

from quillory_driver import FAILURE_LIMIT, Program, check, wait_for
from window_manager import request_close

HERE = os.path.dirname(os.path.abspath(__file__))


def ended(program, timeout=FAILURE_LIMIT):
    """True once the program's process has ended (a generous limit, not a timing goal)."""
    try:
        program.process.wait(timeout)
        return True
    except subprocess.TimeoutExpired:
        return False


def close_main_window(program):
    request_close(program.process.pid, "Quillory")


def start_server(*arguments):
    server = subprocess.Popen(["/usr/bin/python3", *arguments], stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


def fill_email_page(program, port):
    program.select_tab("Email")
    program.set_text(program.find("text", "Server address"), "127.0.0.1")
    program.set_text(program.find("text", "Port"), port)
    program.set_text(program.find("text", "From:"), "kate@example.org")
    program.set_text(program.find("text", "Subject"), "Happy birthday")


def messages_in(inbox):
    return len([f for f in os.listdir(inbox) if f.endswith(".eml")])


def closing_stops_a_list_send(folder):
    inbox = tempfile.mkdtemp(prefix="quillory-inbox-")
    server, port = start_server(os.path.join(HERE, "slow_smtp_server.py"), inbox, "0.5")
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        listing = program.path("db", "twenty.txt")
        with open(listing, "w") as f:
            f.write("".join(f"friend{n}@example.org\r\n" for n in range(20)))
        fill_email_page(program, port)
        program.press(program.find("radio button", "Use recipient list"))
        program.set_text(program.find("text", "Recipient List"), listing)
        program.press_and_go_on(program.find("push button", "Send"))
        wait_for(lambda: messages_in(inbox) >= 2, "two messages sent")

        close_main_window(program)
        check(ended(program), "the program ended after its window was closed during the send")
        at_end = messages_in(inbox)
        time.sleep(3)
        # The server may still file the message whose end it had read before the close.
        check(messages_in(inbox) <= at_end + 1 and at_end < 20,
              f"sending stopped with the close: {at_end} at the end, {messages_in(inbox)} later")
    finally:
        program.close()
        server.terminate()


def closing_ends_the_wait_for_a_silent_server(folder):
    server, port = start_server(os.path.join(HERE, "..", "mail", "smtp_test_server.py"), "--silent")
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        fill_email_page(program, port)
        program.set_text(program.find("text", "To:"), "ann@example.org")
        program.press_and_go_on(program.find("push button", "Send"))
        progress = program.find("dialog", "Progress")
        wait_for(lambda: progress.getState().contains(pyatspi.STATE_SHOWING), "the progress window")
        close_main_window(program)
        check(ended(program), "the program ended while the server kept silent")
    finally:
        program.close()
        server.terminate()


def quitting_asks_about_unsaved_letter_text(folder):
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        program.select_tab("Preferences")
        program.press(program.find("push button", "Show Subs"))
        program.find("dialog", "Template Loading")
        program.select_tab("Greeting")
        program.press(program.find("push button", "Edit"))
        editor = program.find("frame", "Simple HTML Editor [birthday.txt]")
        source = program.find("text", "Letter source", within=editor)
        program.set_text(source, "Words I do not want to lose")

        close_main_window(program)
        alert = program.find("alert", "Save")
        check(program.find("push button", "Cancel", within=alert) is not None, "the question offers a way back")
        program.press(program.find("push button", "Cancel", within=alert))
        time.sleep(1)
        check(program.process.poll() is None, "Cancel keeps the program running")
        check(program.text_of(source) == "Words I do not want to lose", "with the text in the editor")
        check(program.main_frame().getState().contains(pyatspi.STATE_SHOWING), "and its main window shown")

        close_main_window(program)
        check(program.answer_alert("Save", "No") == "Do you want to save this file?", "the close asks again")
        check(ended(program), "the program ended, with the diagnostics window open")
    finally:
        program.close()


if __name__ == "__main__":
    folder = sys.argv[1]
    for test in (quitting_asks_about_unsaved_letter_text, closing_ends_the_wait_for_a_silent_server,
                 closing_stops_a_list_send):
        test(folder)
        print(f"PASS {test.__name__}")
