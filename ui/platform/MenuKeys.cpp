#include "ui/platform/MenuKeys.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionMenuItem>

namespace platform {
namespace {

// The application's style, but with the menu bar taking the keyboard on Alt alone, which
// some styles (Fusion among them) leave off.
class TAltKeyMenuStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Fusion marks a menu title only while it is pressed; the one the keyboard is on (the
    // bar has the focus then) is drawn marked as well.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item != nullptr && (item->state & State_Selected) &&
            widget != nullptr && widget->hasFocus()) {
            QStyleOptionMenuItem marked(*item);
            marked.state |= State_Sunken;
            QProxyStyle::drawControl(element, &marked, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

void OpenFirstMenu(QMenuBar* bar)
{
    const QList<QAction*> menus = bar->actions();
    if (menus.isEmpty() || menus.first()->menu() == nullptr) {
        return;
    }
    bar->setActiveAction(menus.first());
    QMenu* menu = menus.first()->menu();
    // As when a menu is opened with the arrows: its first entry is marked.
    if (!menu->actions().isEmpty()) {
        menu->setActiveAction(menu->actions().first());
    }
}

} // namespace

void EnterMenuBarByKeyboard(QMenuBar* bar)
{
    auto* style = new TAltKeyMenuStyle;
    style->setParent(bar);
    bar->setStyle(style);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    f10->setObjectName(QStringLiteral("MenuKey"));
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] { OpenFirstMenu(bar); });
}

} // namespace platform
