#include "ui/MenuKeys.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>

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
