"""The main window as a person meets it: first start, loading a template, typing a field."""
import sys

import pyatspi

from quillory_driver import F5, Program, check


def first_start_warns(folder):
    program = Program(folder)
    try:
        text = program.answer_alert("Warning")
        check(text == "Can't find last template.  Please select a new one.", f"warning was {text!r}")
        check(program.find("page tab", "Page 1") is not None, "pages keep their design captions")
    finally:
        program.close()


def load_template_and_type(folder):
    program = Program(folder)
    try:
        program.answer_alert("Warning")
        program.select_tab("Templates")
        program.press_and_go_on(program.find("push button", "Browse for Template file"))
        program.choose_file(program.path("templates", "ENBirthday.htm"))

        frame = program.find("frame", "Quillory Template [ENBirthday.htm]")
        check(frame is not None, "window titled after the template")
        check(program.find("page tab", "Addresses") is not None, "page caption from the companion file")
        check(program.find("page tab", "Greeting") is not None, "third page caption")
        visible_hidden = [box for box in program.find_all("text") if box.name == "HIDE"
                          and box.getState().contains(pyatspi.STATE_SHOWING)]
        check(not visible_hidden, "fields captioned HIDE are not shown")

        program.select_tab("Addresses")
        name_box = program.find("text", "Recipient\u2019s name")
        program.set_text(name_box, "se\u00f1or Testa")
        program.focus(name_box)
        program.key(F5)
        check(program.preview_contains("se\u00f1or Testa"), "the typed text shows in the preview after F5")
    finally:
        program.close()


if __name__ == "__main__":
    folder = sys.argv[1]
    for test in (first_start_warns, load_template_and_type):
        test(folder)
        print(f"PASS {test.__name__}")
