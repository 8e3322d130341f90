"""Writing a letter body in the editor and using it in the letter."""
import os
import sys

from quillory_driver import END, RETURN, Program, check, wait_for


def write_and_use_a_letter(folder):
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        program.select_tab("Greeting")
        program.press(program.find("push button", "Edit"))
        editor = program.find("frame", "Simple HTML Editor [birthday.txt]")  # titled by its letter file
        source = program.find("text", "Letter source", within=editor)
        check("Happy birthday" in program.text_of(source), "Edit opens the chosen letter")

        program.press_and_go_on(program.find("push button", "New", within=editor))
        check(program.answer_alert("Save", "No") == "Do you want to save the current file?", "New asks first")
        wait_for(lambda: program.text_of(source) == "", "an empty letter")

        program.set_text(source, "Hello wonderful world")
        source.queryText().setSelection(0, 6, 15)  # "wonderful"
        program.press(program.find("push button", "Bold", within=editor))
        wait_for(lambda: program.text_of(source) == "Hello <b>wonderful</b> world", "bold around the selection")

        program.focus(source)
        source.queryText().setCaretOffset(len(program.text_of(source)))
        program.key(RETURN, control=True)
        wait_for(lambda: program.text_of(source).endswith("world<br />\n"), "Ctrl+Enter writes a line break")

        program.set_text(source, program.text_of(source) + "Warm regards")
        text = program.text_of(source)
        source.queryText().setSelection(0, text.index("Warm"), len(text))
        program.press_and_go_on(program.find("push button", "Font", within=editor))
        dialog = program.find("dialog", "Select Font")
        colour = [c for c in program.find_all("combo box", within=dialog) if c.name in ("Black", "Colour")]
        colour[0].queryAction().doAction(0)  # opens the colour list
        program.key(ord("r"))
        program.key(RETURN)
        program.press(program.find("push button", "OK", within=dialog))
        try:
            wait_for(lambda: 'color="red" >Warm regards</font>' in program.text_of(source), "a red font")
        except TimeoutError:
            raise AssertionError("no red font: " + program.text_of(source))

        letter = program.path("letters", "mine.txt")
        program.press_and_go_on(program.find("push button", "Save As", within=editor))
        program.choose_file(letter, button="Save")
        wait_for(lambda: os.path.exists(letter), "the saved letter")
        with open(letter, "rb") as saved:
            check(saved.read().startswith(b"Hello <b>wonderful</b> world<br />\r\n<font face="), "CRLF letter body")

        program.set_text(source, program.text_of(source) + "\nP.S. See you soon")
        program.focus(source)
        program.key(ord("w"), control=True)  # close the editor
        check(program.answer_alert("Save", "Yes") == "Do you want to save this file?", "closing asks")
        wait_for(lambda: b"P.S. See you soon\r\n" in open(letter, "rb").read(), "closing saved into the file")

        chooser = program.find("text", "Letter")
        program.set_text(chooser, letter)
        program.press(program.find("push button", "Refresh"))
        check(program.preview_contains("wonderful"), "the main letter shows the new body")
        check(program.preview_contains("Warm regards"), "with the red closing words")
    finally:
        program.close()


if __name__ == "__main__":
    write_and_use_a_letter(sys.argv[1])
    print("PASS write_and_use_a_letter")
