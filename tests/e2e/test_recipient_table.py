"""A list with columns in the Recipient List Editor, as a screen-reader user meets it: the
table's column titles and cells, and the buttons that change its rows. (Saving is proven
by the editor's own tests; a file dialog over the editor does not get the focus under
the window manager these tests run in.)"""
import sys

from quillory_driver import RETURN, Program, check, wait_for


def table_shape(table):
    cells = table.queryTable()
    titles = [cells.getColumnHeader(column).name for column in range(cells.nColumns)]
    return cells.nRows, titles


def cell_text(table, row, column):
    return table.queryTable().getAccessibleAt(row, column).name


def type_text(program, text):
    for letter in text:
        program.key(ord(letter))


def edit_a_table(folder):
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        listing = program.path("db", "friends.csv")
        with open(listing, "rb") as f:
            original = f.read()
        program.select_tab("Email")
        program.press(program.find("radio button", "Use recipient list"))
        program.set_text(program.find("text", "Recipient List"), listing)
        program.press(program.find("push button", "Edit recipient list"))

        editor = program.find("dialog", "Recipient List Editor", showing=True)
        table = program.find("table", "Recipients, one a row", within=editor, showing=True)
        rows, titles = table_shape(table)
        check(titles == ["Email", "Recipient's name", "Street", "Town and postcode", "Salutation"],
              f"the header row gives the column titles: {titles}")
        check(rows == 3 and cell_text(table, 2, 2) == "Calle Mayor 12, 2º", f"{rows} rows, Carla's street")

        # A row is added below Anna's and its address typed; it is moved to the top; a row
        # added by mistake is removed again.
        program.press(program.find("push button", "Add row", within=editor))
        wait_for(lambda: table_shape(table)[0] == 4, "a fourth row")
        program.focus(table)
        type_text(program, "zed@example.org")
        program.key(RETURN)
        wait_for(lambda: cell_text(table, 1, 0) == "zed@example.org", "the typed address in the new row")
        program.press(program.find("push button", "Move up", within=editor))
        wait_for(lambda: cell_text(table, 0, 0) == "zed@example.org", "the new row on top")
        check(cell_text(table, 1, 1) == "Anna Miller", "Anna's row second")
        program.press(program.find("push button", "Add row", within=editor))
        wait_for(lambda: table_shape(table)[0] == 5, "a fifth row")
        program.press(program.find("push button", "Remove row", within=editor))
        wait_for(lambda: table_shape(table)[0] == 4, "the fifth row removed")
        check([cell_text(table, row, 0) for row in range(4)] ==
              ["zed@example.org", "anna@example.org", "bruno@example.org", "carla@example.org"],
              "the addresses in their new order")
        with open(listing, "rb") as f:
            check(f.read() == original, "the list on disk is left as it was until it is saved")
    finally:
        program.close()


if __name__ == "__main__":
    edit_a_table(sys.argv[1])
    print("PASS edit_a_table")
