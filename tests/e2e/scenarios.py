"""The scenarios a user goes through, each on a desktop of its own. Together they use every
command: Create, Open, Save (button, menu and key), Save as, Add, Change value (double-click
and popup), Delete row, Search (found, cancelled with Escape, a failed one), the five sorts,
Undo and Redo, Exit (menu, key and close button), Export to CSV and Print, Copy and Paste
through the desktop's clipboard, Import from CSV, and they meet the error box and the question
before unsaved changes go."""

import os
import signal
import subprocess
import time

from desktop import StepFailed, wait_until
from menus import menu_keys, popup_keys
from records import data_file
from recovery_copy import copies, steps_held
from session import HELD_FILE, MAIN_TITLE, QUESTION_TITLE

# Four phones that each sort puts in another order; texts sort by their Windows-1251 codes,
# numbers by value (so 12 comes after 5, not before 2).
SHOP = [
    ("сотовый", "Nokia 3310", "Nokia", 1500, 3),
    ("кнопочный", "Русь-2", "Телта", 700, 12),
    ("дисковый", "ТА-68", "Красная заря", 350, 2),
    ("радиотелефон", "Panasonic KX", "Panasonic", 2490, 5),
]
STOCK = [
    ("системный", "Гранит-М", "Электроника", 4100, 1),
    ("сотовый", "Ж" * 30, "Siemens", 990, 4),
]


def sorted_rows(rows, column):
    if column < 3:
        return sorted(rows, key=lambda row: row[column].encode("cp1251"))
    return sorted(rows, key=lambda row: row[column])


def write(session, name, rows):
    with open(session.path(name), "wb") as file:
        file.write(data_file(rows))


def open_search_window(session, press):
    """Opens the search window by `press` and waits for it to have the keyboard."""
    press()
    search = session.wait_window("Поиск")
    wait_until("the search window to have the keyboard",
               lambda: session.desktop.focused_window() == search)
    return search


def open_by_ctrl_o(session, name):
    """Ctrl+O, the name typed in the file dialog and Return: the file is open and the dialog
    is gone."""
    session.desktop.key("ctrl+o")
    session.choose_file("Открыть", name)
    session.expect_alone(session.file_title(name))


def files_by_keyboard(session):
    """Opening, saving and sorting with the keyboard alone: shortcuts, F10 and Alt into the
    menus, typed names in the file dialogs, Return on a focused button, and Exit."""
    desktop = session.desktop
    write(session, "shop.dat", SHOP)
    write(session, "stock.dat", STOCK)

    with session.step("the main window's title reads right with no locale"):
        session.expect_title(MAIN_TITLE)
        session.expect_alone(MAIN_TITLE)

    with session.step("Ctrl+O, a typed name, Return: the file opens and the dialog is gone"):
        open_by_ctrl_o(session, "stock.dat")

    with session.step("F10, Главное, Сохранить как...: the copy holds the same bytes"):
        desktop.key(*menu_keys("Главное", "Сохранить как..."))
        session.choose_file("Сохранить как", "copy.dat")
        session.expect_file("copy.dat", data_file(STOCK))
        session.expect_alone(session.file_title("copy.dat"))

    with session.step("a second Open takes the new name alone"):
        open_by_ctrl_o(session, "shop.dat")

    # Each sort through the menus, each followed by a save another way: Ctrl+S, the menu
    # entry "Сохранить", and the focused button "Сахранить" pressed with Return.
    def sort_by(entry, **how):
        return menu_keys("Дополнительно", "Сортировать по ...", entry, **how)
    sorts = [
        ("Типу", 0, sort_by("Типу")),
        ("Наименованию", 1, sort_by("Наименованию")),
        ("Фирме-изготовителю", 2, sort_by("Фирме-изготовителю", by="alt")),
        ("Цене", 3, sort_by("Цене")),
        ("Количеству", 4, sort_by("Количеству", by="alt", upwards=True)),
    ]
    saves = [["ctrl+s"], menu_keys("Главное", "Сохранить"), ["Tab", "Tab", "Return"]]
    for number, (entry, column, keys) in enumerate(sorts):
        with session.step("sort by %s, then save" % entry):
            # Gone, so that the save writes it anew without asking whether to replace it.
            os.remove(session.path("shop.dat"))
            desktop.key(*keys)
            save = saves[number % len(saves)]
            desktop.key(*save)
            session.expect_file("shop.dat", data_file(sorted_rows(SHOP, column)))
            session.expect_alone(session.file_title("shop.dat"))
            if save[0] == "Tab":
                # The keyboard back on the grid for the next menu.
                desktop.key("shift+Tab", "shift+Tab")

    with session.step("Ctrl+Shift+S onto another file that exists: the question, Да "
                      "replaces it"):
        desktop.key("ctrl+shift+s")
        dialog = session.wait_window("Сохранить как")
        wait_until("the file dialog to have the keyboard",
                   lambda: desktop.focused_window() == dialog)
        desktop.type("copy.dat")
        desktop.key("Return")
        box = session.wait_window("Сохранить как", other_than=dialog)
        wait_until("the question to have the keyboard",
                   lambda: desktop.focused_window() == box)
        # "Нет" is the question's default; "Да" is the button before it.
        desktop.key("shift+Tab", "space")
        session.expect_file("copy.dat", data_file(sorted_rows(SHOP, 4)))
        session.expect_alone(session.file_title("copy.dat"))

    with session.step("an empty file opens as an empty list: Ctrl+S keeps it empty"):
        write(session, "empty.dat", [])
        open_by_ctrl_o(session, "empty.dat")
        desktop.key("ctrl+s")
        session.expect_file("empty.dat", b"")
        session.expect_alone(session.file_title("empty.dat"))

    with session.step("Главное, Выход through the menu ends the program"):
        desktop.key(*menu_keys("Главное", "Выход", upwards=True))
        session.expect_ended()


def records_by_mouse_and_keys(session):
    """A new list built through the prompts, changed by double-click and the popup menu,
    searched, and saved after each change; error boxes on the way."""
    desktop = session.desktop
    write(session, "shop.dat", SHOP)
    added = ("кнопочный", "Phone 1", "Maker A", 16, 7)
    default = ("кнопочный", "Samsung N456", "Samsung", 1, 1)

    with session.step("Создать: a name that exists is asked again, then a new one"):
        session.click_button("Создать")
        first = session.answer_prompt("Создание файла", "shop.dat")
        session.answer_prompt("Создание файла", "new.dat", other_than=first)
        session.expect_alone("%s <new.dat>" % MAIN_TITLE)

    with session.step("Добавить: five answers, the first cancelled"):
        session.click_button("Добавить")
        session.answer_prompt("Добавление записи", None)
        session.answer_prompt("Добавление записи", "Phone 1")
        session.answer_prompt("Добавление записи", "Maker A")
        session.answer_prompt("Добавление записи", "0x10")
        session.answer_prompt("Добавление записи", "7")
        session.expect_alone()

    with session.step("Ctrl+S with the new list's empty row: the error box, closed by Return"):
        desktop.key("ctrl+s")
        box = session.wait_window("kloverin")
        if session.desktop.wm_name(box) != "kloverin":
            raise StepFailed("the error box's WM_NAME is '%s'" % desktop.wm_name(box))
        wait_until("the error box to have the keyboard",
                   lambda: desktop.focused_window() == box)
        desktop.key("Return")
        session.expect_alone()

    with session.step("the popup menu's Удалить строчку deletes the empty row"):
        session.click_cell(0, 1)
        session.click_cell(0, 1, button=3)
        menu = wait_until("the popup menu", lambda: set(session.windows()) - {session.main})
        desktop.key(*popup_keys("Удалить строчку"))
        wait_until("the popup menu to close", lambda: not (set(session.windows()) & menu))
        desktop.park_pointer()
        desktop.key("ctrl+s")
        session.expect_file("new.dat", data_file([added]))
        session.expect_alone()

    with session.step("Добавить with every prompt cancelled adds the defaults"):
        session.click_button("Добавить")
        for _ in range(5):
            session.answer_prompt("Добавление записи", None)
        session.click_button("Сахранить")
        session.expect_file("new.dat", data_file([added, default]))
        session.expect_alone()

    with session.step("a double-click on a cell changes its text"):
        session.click_cell(1, 2, repeat=2)
        session.answer_prompt("Изменить", "Galaxy")
        session.click_button("Сахранить")
        session.expect_file("new.dat", data_file([added, default[:1] + ("Galaxy",) + default[2:]]))
        session.expect_alone()

    with session.step("the popup menu's Изменить значение changes the same cell"):
        session.click_cell(1, 2, button=3)
        menu = wait_until("the popup menu", lambda: set(session.windows()) - {session.main})
        desktop.key(*popup_keys("Изменить значение"))
        wait_until("the popup menu to close", lambda: not (set(session.windows()) & menu))
        session.answer_prompt("Изменить", "S2")
        desktop.park_pointer()
        desktop.key("ctrl+s")
        session.expect_file("new.dat", data_file([added, default[:1] + ("S2",) + default[2:]]))
        session.expect_alone()

    with session.step("Поиск, then Escape: nothing searched, the keyboard back"):
        open_search_window(session, lambda: session.click_button("Поиск"))
        desktop.key("Escape")
        session.expect_alone()

    with session.step("Ctrl+F, a maker typed, Return: the match in the table"):
        open_search_window(session, lambda: desktop.key("ctrl+f"))
        # From "Тип" to "Изготовитель", tick it, on to its field, which alone is open.
        desktop.key("Tab", "Tab", "space", "Tab", "Tab", "Tab")
        desktop.type("maker a")
        desktop.key("Return")
        session.expect_alone()
        # The file holds a record more than was found: the save asks first.
        session.click_button("Сахранить")
        session.answer_question("Да")
        session.expect_file("new.dat", data_file([added]))
        session.expect_alone()

    with session.step("a bad price in the search: the box, then Отмена by Return"):
        search = open_search_window(session, lambda: desktop.key("ctrl+f"))
        # Back from the maker's field, where the keyboard was left, to "Цена"; tick it and
        # type a letter in its field.
        desktop.key("shift+Tab", "shift+Tab", "space", "Tab", "Tab", "Tab")
        desktop.type("x")
        desktop.key("Return")
        box = session.wait_window("kloverin")
        wait_until("the error box to have the keyboard",
                   lambda: desktop.focused_window() == box)
        desktop.key("space")
        wait_until("the search window back with the keyboard",
                   lambda: (box not in session.windows() and
                            desktop.focused_window() == search))
        # Tab from the price field to "Искать", "Отмена"; Return presses the focused one.
        desktop.key("Tab", "Tab", "Return")
        session.expect_alone()

    with session.step("a change, then Ctrl+Q: the question, Нет ends the program unsaved"):
        session.click_cell(0, 1, button=3)
        menu = wait_until("the popup menu", lambda: set(session.windows()) - {session.main})
        desktop.key("Down", "Down", "Return")
        wait_until("the popup menu to close", lambda: not (set(session.windows()) & menu))
        desktop.park_pointer()
        desktop.key("ctrl+q")
        session.answer_question("Нет")
        session.expect_ended()
        session.expect_file("new.dat", data_file([added]))


def delete_by_popup(session, row):
    """Deletes data row `row` (from 1) through the popup menu's "Удалить строчку", opened by
    a right click on it while another row is current: the row clicked goes."""
    session.click_cell(1, 2 if row == 1 else 1)
    session.click_cell(0, row, button=3)
    menu = wait_until("the popup menu", lambda: set(session.windows()) - {session.main})
    session.desktop.key("Down", "Down", "Return")
    wait_until("the popup menu to close", lambda: not (set(session.windows()) & menu))
    session.desktop.park_pointer()


def undo_and_question(session):
    """Nothing the user did is lost: a deletion undone and redone by the keys and through
    "Правка" reached by F10 and by Alt, the question when the window is closed with a change,
    and the search window kept in front of a click on the main window."""
    desktop = session.desktop
    write(session, "shop.dat", SHOP)
    without_second = SHOP[:1] + SHOP[2:]
    with session.step("Ctrl+O opens the shop's file"):
        desktop.key("ctrl+o")
        session.choose_file("Открыть", "shop.dat")
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("the popup deletes a row, Ctrl+Z brings it back: the file as before"):
        delete_by_popup(session, 2)
        desktop.key("ctrl+s")
        session.expect_file("shop.dat", data_file(without_second))
        desktop.key("ctrl+z")
        desktop.key("ctrl+s")
        session.expect_file("shop.dat", data_file(SHOP))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("Ctrl+Y deletes it again"):
        desktop.key("ctrl+y")
        desktop.key("ctrl+s")
        session.expect_file("shop.dat", data_file(without_second))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("F10, Правка, Отменить; Alt, Правка, Повторить"):
        desktop.key(*menu_keys("Правка", "Отменить"))
        desktop.key("ctrl+s")
        session.expect_file("shop.dat", data_file(SHOP))
        # Nothing left to undo: "Отменить" is greyed.
        desktop.key(*menu_keys("Правка", "Повторить", by="alt", greyed=("Отменить",)))
        desktop.key("ctrl+s")
        session.expect_file("shop.dat", data_file(without_second))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("a click on the main window: the search window stays on top with the "
                      "keyboard"):
        search = open_search_window(session, lambda: desktop.key("ctrl+f"))
        transient = desktop.tool("xprop", "-id", str(search), "WM_TRANSIENT_FOR")
        if ("# 0x%x" % session.main) not in transient:
            raise StepFailed("the search window is no transient of the main window: " +
                             transient.strip())
        session.click_cell(1, 3)
        desktop.park_pointer()
        # The search window mapped, above the main window, with the keyboard (and, under a
        # window manager, its active window), and it stays so.
        def in_front():
            order = desktop.stacking()
            return (desktop.is_viewable(search) and search in order and session.main in order
                    and order.index(search) > order.index(session.main)
                    and desktop.focused_window() == search
                    and (desktop.window_manager == "none" or desktop.active_window() == search))
        wait_until("the search window in front with the keyboard", in_front)
        time.sleep(0.5)
        if not in_front():
            raise StepFailed("the search window did not stay in front: stacking %r, focus %r"
                             % (desktop.stacking(), desktop.focused_window()))
        desktop.key("Escape")
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("the close button with a change: Отмена keeps the window and the change"):
        delete_by_popup(session, 1)
        desktop.close_window(session.main)
        session.answer_question("Отмена")
        session.expect_alone(session.file_title("shop.dat"))
        session.expect_file("shop.dat", data_file(without_second))

    with session.step("the close button again: Да saves the change and ends the program"):
        desktop.close_window(session.main)
        session.answer_question("Да")
        session.expect_ended()
        session.expect_file("shop.dat", data_file(without_second[1:]))


def csv_file(rows):
    """The bytes "Экспорт в CSV..." writes for the header and `rows`, none needing quotes."""
    header = ("Тип", "Наименование", "Фирма изготовитель", "Цена, руб", "Количество")
    lines = [header] + [tuple(str(cell) for cell in row) for row in rows]
    return b"\xef\xbb\xbf" + "".join(";".join(line) + "\r\n" for line in lines).encode("utf-8")


def pdf_pages(path):
    """The text of each page of a PDF file, by pdftotext."""
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], check=True,
                          capture_output=True, text=True).stdout
    return [page for page in text.split("\f") if page.strip()]


# A long list is drawn page by page, slower still under the sanitizers.
LONG_PRINT_TIMEOUT = 180.0


def export_and_print(session):
    """The two ways out of the program with the keyboard: the export through F10 and the
    menu, a short list's print preview by Ctrl+P, and a long list printed through the real
    print dialog to its PDF file."""
    desktop = session.desktop
    write(session, "shop.dat", SHOP)
    with session.step("Ctrl+O opens the shop's file"):
        open_by_ctrl_o(session, "shop.dat")

    with session.step("F10, Главное, Экспорт в CSV...: a name without suffix gets .csv"):
        desktop.key(*menu_keys("Главное", "Экспорт в CSV..."))
        session.choose_file("Экспорт в CSV", "shop")
        session.expect_file("shop.csv", csv_file(SHOP))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("Ctrl+P shows the preview; Escape closes it and nothing is printed"):
        desktop.key("ctrl+p")
        preview = wait_until("the print preview",
                             lambda: next(iter(set(session.windows()) - {session.main}), None))
        wait_until("the preview to have the keyboard",
                   lambda: desktop.focused_window() == preview)
        desktop.key("Escape")
        session.expect_alone(session.file_title("shop.dat"))

    # Past the preview's limit the print dialog comes at once; where no printer is set up it
    # prints to a PDF file named after the document, in the working or the home folder.
    rows = [("сотовый", "Ряд %05d" % n, "Телта", n, n % 50) for n in range(1, 3002)]
    write(session, "long.dat", rows)

    def printed():
        """The pages of the PDF file once it is whole (pdftotext fails on a part)."""
        for folder in (session.folder, session.work):
            try:
                return pdf_pages(os.path.join(folder, "Кловерин.pdf"))
            except (OSError, subprocess.CalledProcessError):
                continue
        return None

    with session.step("a long list: Ctrl+P, Return in the print dialog prints every page"):
        open_by_ctrl_o(session, "long.dat")
        desktop.key("ctrl+p")
        dialog = session.wait_window("Печать")
        wait_until("the print dialog to have the keyboard",
                   lambda: desktop.focused_window() == dialog)
        desktop.key("Return")
        pages = wait_until("the printed PDF file", printed, timeout=LONG_PRINT_TIMEOUT)
        session.expect_alone(session.file_title("long.dat"))
        count = len(pages)
        if "Страница %d из %d" % (count, count) not in pages[-1] or "Ряд 03001" not in pages[-1]:
            raise StepFailed("the last of %d pages lacks its number or the last row" % count)


def long_load(session):
    """A load that lasts: the progress window comes after half a second while the main window
    goes on painting, Escape in it leaves the former list and title, and a load let go ends
    with its file open. The load lasts because the library preloaded into the program holds
    its first read of the held file until the test lets it go (release_held_read), so the
    load is certainly running while the test looks, however fast or busy the machine is."""
    desktop = session.desktop
    write(session, "shop.dat", SHOP)
    # More records than the load reads between two looks at a stop, so that a stop asked for
    # while the first read is held is seen once it is let go.
    rows = [("сотовый", "Ряд %07d" % n, "Телта", n, n % 50) for n in range(1000)]
    with open(session.path(HELD_FILE), "wb") as file:
        file.write(data_file(rows) * 50)
    held_title = "Открытие %s…" % HELD_FILE

    with session.step("Ctrl+O opens the shop's file"):
        open_by_ctrl_o(session, "shop.dat")

    with session.step("a held load: the progress window is up, the main window repaints what "
                      "it is asked to"):
        desktop.key("ctrl+o")
        session.choose_file("Открыть", HELD_FILE)
        progress = session.wait_window(held_title)
        desktop.unmap_and_map(session.main)
        wait_until("the main window painted again",
                   lambda: desktop.distinct_colours(session.main, 60) > 8)

    with session.step("Escape in the progress window: the load stops, the title stays"):
        wait_until("the progress window to have the keyboard",
                   lambda: desktop.focused_window() == progress)
        desktop.key("Escape")
        wait_until("the progress window to go", lambda: progress not in session.windows())
        session.expect_title(session.file_title("shop.dat"))
        session.release_held_read()
        session.expect_alone(session.file_title("shop.dat"))
        # Input waits while the stopped load winds up, so the file dialog comes only once the
        # load has ended: the title is then the one it left.
        desktop.key("ctrl+o")
        session.wait_window("Открыть")
        session.expect_title(session.file_title("shop.dat"))

    with session.step("a held load let go: its file is open"):
        session.choose_file("Открыть", HELD_FILE)
        progress = session.wait_window(held_title)
        # A load reads the file's first bytes for its records, and again for its identity
        # when the file's times are too close to tell a change by (a file just written):
        # every held read is let go until the title shows the load has ended.
        title = session.file_title(HELD_FILE)
        session.release_held_reads_until(
            "the load to end", lambda: session.desktop.wm_name(session.main) == title)
        session.expect_alone(title)

    with session.step("Ctrl+Q ends the program"):
        desktop.key("ctrl+q")
        session.expect_ended()


def sort_by_price(session):
    session.desktop.key(*menu_keys("Дополнительно", "Сортировать по ...", "Цене"))


def wait_for_copy(session, steps):
    """Waits until the recovery copy's header says it holds `steps` steps."""
    wait_until("the recovery copy to hold %d steps" % steps,
               lambda: steps_held(session.recovery_folder()) == steps)


def recover_and_save(session, name):
    """A start after the program ended unsaved: the question offers the copy, "Да" shows its
    list under its file's name, Ctrl+S saves it there."""
    session.start()
    session.answer_question("Да")
    session.expect_alone(session.file_title(name))
    session.desktop.key("ctrl+s")


def recovery_after_kill(session):
    """Unsaved work outlives the program: killed once its recovery copy says it is up to
    date, killed right after a change, ended by SIGTERM; a second program running meanwhile
    is not offered the first one's copy."""
    desktop = session.desktop
    write(session, "shop.dat", SHOP)
    without_second = SHOP[:1] + SHOP[2:]
    by_price = sorted_rows(without_second, 3)
    with session.step("Ctrl+O opens the shop's file"):
        open_by_ctrl_o(session, "shop.dat")

    with session.step("a deletion and a sort reach the copy; SIGKILL ends the program"):
        delete_by_popup(session, 2)
        sort_by_price(session)
        wait_for_copy(session, 2)
        session.kill(signal.SIGKILL)

    with session.step("the next start offers the copy; Да and a save give the table"):
        recover_and_save(session, "shop.dat")
        session.expect_file("shop.dat", data_file(by_price))
        wait_until("the copy to go", lambda: not copies(session.recovery_folder()))

    with session.step("killed right after a change: the copy gives the change or the one "
                      "before, never another table"):
        delete_by_popup(session, 1)
        wait_for_copy(session, 1)
        delete_by_popup(session, 1)
        session.kill(signal.SIGKILL)
        recover_and_save(session, "shop.dat")
        wait_until("the recovered list saved",
                   lambda: open(session.path("shop.dat"), "rb").read() in
                   (data_file(by_price[1:]), data_file(by_price[2:])))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("a second program running meanwhile is not offered the copy"):
        write(session, "shop.dat", SHOP)
        open_by_ctrl_o(session, "shop.dat")
        delete_by_popup(session, 1)
        wait_for_copy(session, 1)
        second = session.launch()
        try:
            window = desktop.wait_window(second.pid, MAIN_TITLE)
            wait_until("the second program to have the keyboard",
                       lambda: desktop.focused_window() == window)
            # Its offer comes before it takes input: the file dialog comes, no question.
            desktop.key("ctrl+o")
            dialog = desktop.wait_window(second.pid, "Открыть")
            if set(desktop.visible_windows(second.pid)) != {window, dialog}:
                raise StepFailed("the second program shows %r"
                                 % desktop.visible_windows(second.pid))
        finally:
            second.kill()
            second.wait()
        if steps_held(session.recovery_folder()) != 1:
            raise StepFailed("the first program's copy was taken")

    with session.step("SIGTERM right after a change: the copy holds it"):
        # The keyboard back with the first program's window.
        session.click_cell(1, 1)
        desktop.park_pointer()
        session.expect_alone(session.file_title("shop.dat"))
        sort_by_price(session)
        session.kill(signal.SIGTERM)
        if steps_held(session.recovery_folder()) != 2:
            raise StepFailed("SIGTERM left the copy without the last change")
        recover_and_save(session, "shop.dat")
        session.expect_file("shop.dat", data_file(sorted_rows(SHOP[1:], 3)))

    with session.step("a search's rows, read into the copy by its worker, and a deletion "
                      "after them outlive SIGKILL"):
        by_price = sorted_rows(SHOP[1:], 3)
        # Nothing ticked: every record, now the copy's base. From "Тип" past the other four
        # boxes to "Искать" (the fields of criteria not ticked take no keyboard).
        open_search_window(session, lambda: desktop.key("ctrl+f"))
        desktop.key("Tab", "Tab", "Tab", "Tab", "Tab", "space")
        session.expect_alone(session.file_title("shop.dat"))
        delete_by_popup(session, 1)
        wait_for_copy(session, 1)
        session.kill(signal.SIGKILL)
        recover_and_save(session, "shop.dat")
        session.expect_file("shop.dat", data_file(by_price[1:]))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("Ctrl+Q ends the program and leaves no copy"):
        desktop.key("ctrl+q")
        session.expect_ended()
        if copies(session.recovery_folder()):
            raise StepFailed("copies left: %r" % copies(session.recovery_folder()))


def search_save_and_header(session):
    """A save after a search, which holds fewer records than the file: the question, "Нет"
    writes nothing, "Да" writes the rows found; an undo back before the search saves every
    record again without a question. A click on a column's caption sorts by that column."""
    desktop = session.desktop
    write(session, "shop.dat", SHOP)
    with session.step("Ctrl+O opens the shop's file"):
        open_by_ctrl_o(session, "shop.dat")

    with session.step("a search for one maker shows its phone"):
        open_search_window(session, lambda: desktop.key("ctrl+f"))
        # From "Тип" to "Изготовитель", tick it, on to its field, which alone is open.
        desktop.key("Tab", "Tab", "space", "Tab", "Tab", "Tab")
        desktop.type("Nokia")
        desktop.key("Return")
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("Ctrl+S asks first; Нет writes nothing"):
        desktop.key("ctrl+s")
        session.answer_question("Нет")
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("Ctrl+S again; Да writes the rows found"):
        desktop.key("ctrl+s")
        # The program runs one command at a time: with the second question up, the first
        # save is over, and it wrote nothing.
        session.wait_window(QUESTION_TITLE)
        session.expect_file("shop.dat", data_file(SHOP))
        session.answer_question("Да")
        session.expect_file("shop.dat", data_file(SHOP[:1]))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("Ctrl+Z back before the search: Ctrl+S saves every record, no question"):
        desktop.key("ctrl+z")
        desktop.key("ctrl+s")
        session.expect_file("shop.dat", data_file(SHOP))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("a click on the caption Цена sorts by price, as one step"):
        desktop.click(*session.cell_centre(3, 0))
        desktop.park_pointer()
        desktop.key("ctrl+s")
        session.expect_file("shop.dat", data_file(sorted_rows(SHOP, 3)))
        desktop.key("ctrl+z")
        desktop.key("ctrl+s")
        session.expect_file("shop.dat", data_file(SHOP))
        session.expect_alone(session.file_title("shop.dat"))

def clipboard_text(session):
    """What the clipboard holds as text, read by another program (xclip)."""
    return session.desktop.tool("xclip", "-selection", "clipboard", "-o", check=False)


def put_on_clipboard(session, text):
    """Another program (xclip) takes the clipboard with `text`; it serves it from the
    background until a program takes the clipboard from it."""
    xclip = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"],
                             env=session.desktop.tool_env, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    xclip.communicate(text.encode("utf-8"), timeout=30)


def copy_paste_and_import(session):
    """Rows between the program and the others: a range copied by Ctrl+C and read by another
    program, rows that another program put on the clipboard pasted by Ctrl+V after the last
    row, the range deleted by the Delete key, and the export's own file imported into an empty
    list, which then saves as the same file."""
    desktop = session.desktop
    write(session, "shop.dat", SHOP)
    pasted = [("системный", "Гранит-М", "Электроника", 12990, 1),
              ("сотовый", 'S65 "Ж"', "Siemens", 990, 4)]
    with session.step("Ctrl+O opens the shop's file"):
        open_by_ctrl_o(session, "shop.dat")

    with session.step("a range by Shift and the arrows, Ctrl+C: another program reads it"):
        session.click_cell(1, 2)
        desktop.park_pointer()
        desktop.key("shift+Down", "shift+Right", "ctrl+c")
        wait_until("the range on the clipboard",
                   lambda: clipboard_text(session) == "Русь-2\tТелта\nТА-68\tКрасная заря\n")
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("rows another program put on the clipboard, Ctrl+V: after the last row"):
        put_on_clipboard(session, "Тип\tНаименование\tФирма изготовитель\tЦена, руб\t"
                                  "Количество\r\nсистемный\tГранит-М\tЭлектроника\t12 990\t1\r\n"
                                  "сотовый\t\"S65 \"\"Ж\"\"\"\tSiemens\t990\t4\r\n")
        desktop.key("ctrl+v", "ctrl+s")
        session.expect_file("shop.dat", data_file(SHOP + pasted))
        session.expect_alone(session.file_title("shop.dat"))

    with session.step("the pasted rows are selected: Delete takes them, Ctrl+Z brings them back"):
        desktop.key("Delete", "ctrl+s")
        session.expect_file("shop.dat", data_file(SHOP))
        desktop.key("ctrl+z", "ctrl+s")
        session.expect_file("shop.dat", data_file(SHOP + pasted))

    with session.step("the export's file imported into an empty list saves as the same file"):
        desktop.key(*menu_keys("Главное", "Экспорт в CSV..."))
        session.choose_file("Экспорт в CSV", "shop.csv")
        write(session, "empty.dat", [])
        open_by_ctrl_o(session, "empty.dat")
        desktop.key(*menu_keys("Главное", "Импорт из CSV..."))
        session.choose_file("Импорт из CSV", "shop.csv")
        desktop.key("ctrl+s")
        session.expect_file("empty.dat", data_file(SHOP + pasted))
        session.expect_alone(session.file_title("empty.dat"))

    with session.step("Ctrl+Q ends the program"):
        desktop.key("ctrl+q")
        session.expect_ended()


SCENARIOS = {
    "search_save_and_header": search_save_and_header,
    "copy_paste_and_import": copy_paste_and_import,
    "recovery_after_kill": recovery_after_kill,
    "files_by_keyboard": files_by_keyboard,
    "records_by_mouse_and_keys": records_by_mouse_and_keys,
    "export_and_print": export_and_print,
    "long_load": long_load,
    "undo_and_question": undo_and_question,
}
