"""Stepping through the recipients of a list in the preview, as a screen-reader user and
with the keyboard: the bar's buttons by their accessible names, Alt+End and Alt+Home."""
import sys
import time

import pyatspi

from quillory_driver import Program, check, wait_for

ALT = 64  # the keycode of the left Alt key
HOME = 0xFF50
END = 0xFF57


def alt_key(keysym):
    pyatspi.Registry.generateKeyboardEvent(ALT, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    pyatspi.Registry.generateKeyboardEvent(ALT, None, pyatspi.KEY_RELEASE)
    time.sleep(0.2)


def steps_through_the_sample_list(folder):
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        program.select_tab("Email")
        program.press(program.find("radio button", "Use recipient list"))
        program.set_text(program.find("text", "Recipient List"), program.path("db", "friends.csv"))
        shown = program.find("label", "Recipient shown")
        wait_for(lambda: shown.description == "1 of 3: Anna Miller <anna@example.org>", "the first recipient shown")

        program.select_tab("Addresses")
        program.press(program.find("push button", "Next recipient"))
        wait_for(lambda: shown.description == "2 of 3: Bruno Keller <bruno@example.org>", "the second recipient shown")
        check(program.preview_contains("Bruno Keller"), "the preview shows Bruno's letter")
        name_box = program.find("text", "Recipient\u2019s name")
        check(program.text_of(name_box) == "Anna Miller", "the box keeps its text")

        program.focus(name_box)
        alt_key(END)
        wait_for(lambda: shown.description == "3 of 3: Carla Jim\u00e9nez <carla@example.org>", "Alt+End: the last recipient")
        check(program.preview_contains("Carla Jim\u00e9nez"), "the preview shows Carla's letter")
        alt_key(HOME)
        wait_for(lambda: shown.description == "1 of 3: Anna Miller <anna@example.org>", "Alt+Home: the first recipient")
    finally:
        program.close()


if __name__ == "__main__":
    folder = sys.argv[1]
    for test in (steps_through_the_sample_list,):
        test(folder)
        print(f"PASS {test.__name__}")
