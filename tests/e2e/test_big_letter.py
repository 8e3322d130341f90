"""A letter with a picture written into it (a data: address of megabytes) opens in the
letter editor time after time, and closing it unchanged keeps the file as it was."""
import base64
import os
import sys

from Xlib import X, display

from quillory_driver import Program, check, gone, wait_for

# About 6 MB: a 4.5 MB picture in base64, on one line, as a pasted data: address is.
PICTURE = base64.b64encode(bytes((i * 7919) % 251 for i in range(4_500_000)))
LETTER = (b"<p>Dear friend,</p>\r\n<p><img src=\"data:image/png;base64," + PICTURE + b"\"></p>\r\n"
          b"<p>Warm regards</p>\r\n")
ROUNDS = 10


class ShownWindows:
    """The windows put on the screen since the last call (the window manager takes each
    into a frame of its own), and how many of them no longer exist."""

    def __init__(self):
        self.display = display.Display()
        self.display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()

    def destroyed_since_last_asked(self):
        self.display.sync()
        shown = []
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == X.ReparentNotify:
                shown.append(event.window)
        return sum(1 for window in shown if not self._exists(window))

    def _exists(self, window):
        try:
            window.get_attributes()
            return True
        except Exception:
            return False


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
        windows = ShownWindows()
        for round in range(ROUNDS):
            windows.destroyed_since_last_asked()
            program.press(program.find("push button", "Edit"))
            editor = program.find("frame", "Simple HTML Editor [big.txt]", showing=True)
            source = program.find("text", "Letter source", within=editor)
            wait_for(lambda: "Warm regards" in program.text_of(source), "the letter in the editor")
            # The window the person was given is the one they work in: a window destroyed
            # while it becomes the active one can bring the whole program down.
            check(windows.destroyed_since_last_asked() == 0,
                  f"opening the editor destroyed a window (round {round + 1})")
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
