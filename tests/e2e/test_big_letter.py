"""A letter with a picture written into it (a data: address of megabytes) opens in the
letter editor time after time, and closing it unchanged keeps the file as it was."""
import base64
import os
import sys

from quillory_driver import Program, check, gone, wait_for

# About 6 MB: a 4.5 MB picture in base64, on one line, as a pasted data: address is.
PICTURE = base64.b64encode(bytes((i * 7919) % 251 for i in range(4_500_000)))
LETTER = (b"<p>Dear friend,</p>\r\n<p><img src=\"data:image/png;base64," + PICTURE + b"\"></p>\r\n"
          b"<p>Warm regards</p>\r\n")
ROUNDS = 10


def write_letter(folder):
    with open(os.path.join(folder, "letters", "big.txt"), "wb") as letter:
        letter.write(LETTER)


def open_and_close_a_big_letter_time_after_time(folder):
    program = Program(folder, keep_settings=True, prepare=write_letter)
    letter = program.path("letters", "big.txt")
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        program.select_tab("Greeting")
        program.set_text(program.find("text", "Letter"), letter)
        for round in range(ROUNDS):
            program.press(program.find("push button", "Edit"))
            editor = program.find("frame", "Simple HTML Editor [big.txt]", showing=True)
            source = program.find("text", "Letter source", within=editor)
            wait_for(lambda: "Warm regards" in program.text_of(source), "the letter in the editor")
            program.focus(source)
            program.key(ord("w"), control=True)  # close the editor
            # Unchanged, and saved into its own file on the last round.
            answer = "Yes" if round == ROUNDS - 1 else "No"
            check(program.answer_alert("Save", answer) == "Do you want to save this file?", "closing asks")
            wait_for(lambda: gone(editor), "the editor closed")
            check(program.process.poll() is None, f"the program still runs after round {round + 1}")
        with open(letter, "rb") as saved:
            check(saved.read() == LETTER, "saving the unchanged letter keeps its bytes")
    finally:
        program.close()


if __name__ == "__main__":
    open_and_close_a_big_letter_time_after_time(sys.argv[1])
    print("PASS open_and_close_a_big_letter_time_after_time")
