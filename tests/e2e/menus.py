"""The program's menus as the keyboard walks them, in one table: a new menu or entry goes
here, and every key sequence that reaches an entry through the menus follows it.

Opening a menu by F10 (or by Down on a menu title marked with Alt), or moving to the next
open menu by Right, makes its first entry that may be chosen current; so does Right on a
submenu. Down and Up step over the separators and the greyed entries and go round at the ends;
Return chooses."""

# (title, entries) for each menu of the menu bar, left to right; a submenu is an entry given
# as (title, entries).
MENUS = (
    ("Главное", ("Создать", "Открыть", "Сохранить", "Сохранить как...", "Экспорт в CSV...",
                 "Импорт из CSV...", "Печать...", "Выход")),
    ("Правка", ("Отменить", "Повторить", "Копировать", "Вставить")),
    ("Дополнительно", ("Поиск", ("Сортировать по ...", ("Типу", "Наименованию",
                                                        "Фирме-изготовителю", "Цене",
                                                        "Количеству")))),
)


def _caption(entry):
    return entry[0] if isinstance(entry, tuple) else entry


def menu_keys(*path, by="F10", upwards=False, greyed=()):
    """The keys that choose the entry at `path` (a menu title, then entry captions down
    through the submenus): the menu opened by F10 (by="F10") or by Alt, Right to its title
    and Down (by="alt"); the last entry reached by Up, round from the first, when `upwards`.
    The entries captioned in `greyed` cannot be chosen now, and the keys step over them.
    """
    titles = [title for title, _ in MENUS]
    menu = titles.index(path[0])
    if by == "F10":
        keys = ["F10"] + ["Right"] * menu
    elif by == "alt":
        keys = ["alt"] + ["Right"] * menu + ["Down"]
    else:
        raise ValueError("a menu opens by F10 or alt, not " + by)
    entries = MENUS[menu][1]
    for depth, caption in enumerate(path[1:], start=2):
        entries = [entry for entry in entries if _caption(entry) not in greyed]
        captions = [_caption(entry) for entry in entries]
        index = captions.index(caption)
        last = depth == len(path)
        if last and upwards:
            keys += ["Up"] * (len(entries) - index)
        else:
            keys += ["Down"] * index
        if not last:
            keys.append("Right")
            entries = entries[index][1]
    return keys + ["Return"]

# The grid's popup menu, which opens with no entry current.
POPUP = ("Изменить значение", "Удалить строчку", "Копировать", "Вставить")


def popup_keys(caption):
    """The keys that choose the popup menu's entry `caption` once the menu is open."""
    return ["Down"] * (POPUP.index(caption) + 1) + ["Return"]
