"""Help pages, the information page and the translation sites, as a person meets them."""
import sys

import pyatspi

from quillory_driver import Program, check, wait_for


def no_site_first(folder):
    path = f"{folder}/qlr.ini"
    with open(path, "rb") as settings:
        text = settings.read().replace(b"XL0=https://translate.google.com/", b"XL0=")
    with open(path, "wb") as settings:
        settings.write(text)


def help_pages(folder):
    program = Program(folder, keep_settings=True, prepare=no_site_first)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        status = program.find("label", "Status")

        program.select_tab("Email")
        program.press(program.find("push button", "Help"))
        expected = program.path("help", "hlp4.htm")
        wait_for(lambda: status.description == expected, "the help page's path in the status bar")
        check(program.preview_contains("Port"), "the e-mail help page shows")

        program.select_tab("Information")
        check(program.preview_contains("Pre-Release"), "the information page shows the version lines")
        check(program.preview_contains("2004.2.3.17"), "the file version shows")
        new = program.find("push button", "New")
        help_button = program.find("push button", "Help")
        check(not new.getState().contains(pyatspi.STATE_SENSITIVE), "New is off on the Information page")
        check(help_button.getState().contains(pyatspi.STATE_SENSITIVE), "Help stays usable there")
        program.press(program.find("push button", "Refresh"))
        check(program.preview_contains("Dear Anna"), "Refresh brings the letter back")
        program.press(help_button)
        check(program.preview_contains("Pre-Release"), "Help on Information shows the information page again")
        check(status.description == expected, "and leaves the status bar as it was")

        sites = program.find("combo box", "Web Translation Sites")
        # A site the settings leave empty is no entry to choose: the list holds the four others.
        entries = [item.name for item in pyatspi.findAllDescendants(sites, lambda n: n.getRoleName() == "list item")]
        check(entries == ["https://www.deepl.com/translator", "https://www.bing.com/translator",
                          "https://www.wordreference.com/", "https://www.linguee.com/"], f"the sites offered: {entries}")
        check(program.preview_contains("Pre-Release"), "the pane keeps the information page")
        check(status.description == expected, "and the status bar stays as it was")
    finally:
        program.close()


if __name__ == "__main__":
    help_pages(sys.argv[1])
    print("PASS help_pages")
