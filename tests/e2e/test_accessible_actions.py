"""What a screen-reader user's actions do, and the window titles the desktop shows."""
import subprocess
import sys

import pyatspi

from quillory_driver import Program, check, wait_for


def named(program, name, role=None):
    """The control with that accessible name (and role, if given)."""
    return program.find(role, name) if role else wait_for(
        lambda: pyatspi.findDescendant(program.app, lambda node: node is not None and node.name == name),
        f"the control {name!r}")


def do_action(node, action_name):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    check(action_name in names, f"{node.name!r} offers {action_name!r}, it offers {names}")
    actions.doAction(names.index(action_name))


def sensitive(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


def desktop_titles():
    """The names of the top-level windows, as the window manager reads them."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, check=True).stdout
    return tree


def toggles_do_what_clicks_do(folder):
    program = Program(folder, keep_settings=True)
    try:
        program.main_frame()
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        wait_for(lambda: '"Quillory Template [ENBirthday.htm]":' in desktop_titles(),
                 "the window title on the desktop")
        check("Quillory Template [ENBirthday.htm] " not in desktop_titles(), "the title has nothing appended")

        # The language button's only action loads that language's letter.
        do_action(named(program, "Espanol"), "Toggle")
        program.find("frame", "Quillory Template [SPBirthday.htm]")
        check(named(program, "Espanol").getState().contains(pyatspi.STATE_CHECKED), "Espanol is down")

        # The Email page's action: toggling "Use recipient list" switches the boxes over.
        program.select_tab("Email")
        to_box = program.find("text", "To:")
        list_box = program.find("text", "Recipient List")
        check(named(program, "Action") is not None, "the group of the two actions")
        check(program.text_of(list_box) == "*.txt", f"the list box starts with {program.text_of(list_box)!r}")
        edit_list = program.find("push button", "Edit recipient list")
        check(sensitive(to_box) and not sensitive(list_box), "a single address at start")
        check(sensitive(edit_list), "the recipient list editor can be opened in either action")
        do_action(program.find("radio button", "Use recipient list"), "Toggle")
        wait_for(lambda: not sensitive(to_box) and sensitive(list_box), "the recipient list box enabled")
        do_action(program.find("radio button", "Send a single email"), "Toggle")
        wait_for(lambda: sensitive(to_box) and not sensitive(list_box), "the address box enabled again")
    finally:
        program.close()


if __name__ == "__main__":
    folder = sys.argv[1]
    for test in (toggles_do_what_clicks_do,):
        test(folder)
        print(f"PASS {test.__name__}")
