#pragma once

// Menus and their entries placed where the window design puts them, found later by their
// names.

#include <QAction>
#include <QKeySequence>
#include <QLatin1String>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>

namespace platform {

// A menu named `name` (its action too) of the menu bar or of a submenu: `Into` is a QMenuBar
// or a QMenu. `owner` owns it.
template <class Into>
QMenu* AddMenu(QWidget* owner, Into* into, const char* name, const QString& caption)
{
    auto* menu = new QMenu(caption, owner);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    into->addMenu(menu);
    return menu;
}

// An entry named `name` at the end of `menu`, whose choice runs `handler` of `receiver`.
template <class Receiver>
QAction* AddEntry(QMenu* menu, const char* name, const QString& caption, Receiver* receiver,
                  void (Receiver::*handler)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    QObject::connect(action, &QAction::triggered, receiver, handler);
    return action;
}

// Gives `action` the desktop's usual keys for `keys` (StandardKeys.h). They belong to the
// action's window, so they are dead while it is disabled (behind a window of its own) and
// while a prompt or a box is up. Returns `action`.
QAction* WithKeys(QAction* action, QKeySequence::StandardKey keys);

// An entry such as Undo that names the step it would take: "`command` `step`" ("Отменить
// Добавление"), `command` alone when the step has no name; enabled as `enabled` says.
void NameStep(QAction* entry, const QString& command, const QString& step, bool enabled);

} // namespace platform
