"""What a person types and chooses survives a kill: boxes on the Addresses and Greeting
pages, the Email page's subject, recipient list and "Use recipient list", and a
preference come back after SIGKILL once the program has had its short pause to save."""
import os
import signal
import sys
import time

import pyatspi

from quillory_driver import Program, check, wait_for

# The program saves a second after the last change; a little more than that is waited.
SAVING_PAUSE = 1.0


def typed_values_survive_a_kill(folder):
    first = Program(folder, keep_settings=True)
    later = None
    try:
        first.find("frame", "Quillory Template [ENBirthday.htm]")
        listing = first.path("db", "friends.csv")
        typed = {("Addresses", "Street and number"): "12 Lindenstraße",
                 ("Greeting", "Salutation"): "Liebe Zoë,",
                 ("Greeting", "Your name"): "Kasia",
                 ("Email", "Subject"): "Alles Gute",
                 ("Preferences", "At most messages a minute"): "12"}
        for (page, box), text in typed.items():
            first.select_tab(page)
            first.set_text(first.find("text", box, showing=True), text)
        first.select_tab("Email")
        first.press(first.find("radio button", "Use recipient list"))
        first.set_text(first.find("text", "Recipient List"), listing)
        first.select_tab("Greeting")
        time.sleep(SAVING_PAUSE + 1.5)
        os.kill(first.process.pid, signal.SIGKILL)
        first.process.wait()

        later = Program(first.folder, in_place=True)
        later.find("frame", "Quillory Template [ENBirthday.htm]")
        for (page, box), text in typed.items():
            later.select_tab(page)
            node = later.find("text", box, showing=True)
            wait_for(lambda: later.text_of(node) == text, f"{text!r} back in {box!r} on {page!r}")
        later.select_tab("Email")
        check(later.find("radio button", "Use recipient list").getState().contains(pyatspi.STATE_CHECKED),
              '"Use recipient list" is chosen again')
        check(later.text_of(later.find("text", "Recipient List")) == listing, "the chosen list is back")
    finally:
        if later is not None:
            later.close()
        first.close()


if __name__ == "__main__":
    typed_values_survive_a_kill(sys.argv[1])
    print("PASS typed_values_survive_a_kill")
