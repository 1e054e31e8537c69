/*
 * Chooses each window's font: the wanted family if it is installed and covers Cyrillic, otherwise
 * one sans-serif family at the same pixel size and weight.
 */
#include "ui/WindowFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QList>
#include <QStringList>
#include <QString>

namespace platform {
namespace {

// The family itself, not one that the font configuration would substitute for its name.
bool HasCyrillicFamily(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive) &&
           QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic);
}

QString SansSerifFamily()
{
    // QFontInfo reports the family the font system really matched to the generic name, which
    // HasCyrillicFamily can then look up.
    QFont probe(QStringLiteral("sans-serif"));
    probe.setStyleHint(QFont::SansSerif);
    const QString family = QFontInfo(probe).family();
    if (HasCyrillicFamily(family)) {
        return family;
    }
    // The first proportional family with Cyrillic serves next; if there is none, the matched
    // family is returned even without Cyrillic.
    for (const QString& candidate : QFontDatabase::families(QFontDatabase::Cyrillic)) {
        if (!QFontDatabase::isFixedPitch(candidate)) {
            return candidate;
        }
    }
    return family;
}

QFont MakeFont(const QString& wanted, int pixels, bool bold)
{
    QFont font(HasCyrillicFamily(wanted) ? wanted : SansSerifFamily());
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QFont MainWindowFont()
{
    return MakeFont(QStringLiteral("Comic Sans MS"), 13, true);
}

QFont SearchWindowFont()
{
    return MakeFont(QStringLiteral("MS Sans Serif"), 11, false);
}

} // namespace platform
