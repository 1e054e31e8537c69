#include "ui/platform/WindowFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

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
    QFont probe(QStringLiteral("sans-serif"));
    probe.setStyleHint(QFont::SansSerif);
    QString family = QFontInfo(probe).family();
    if (HasCyrillicFamily(family)) {
        return family;
    }
    for (const QString& candidate : QFontDatabase::families(QFontDatabase::Cyrillic)) {
        if (!QFontDatabase::isFixedPitch(candidate)) {
            return candidate;
        }
    }
    return family;
}

// The first of the wanted families that is there and draws Cyrillic, else the system's
// sans-serif.
QFont MakeFont(std::initializer_list<QString> wanted, int pixels, bool bold)
{
    QString family;
    for (const QString& candidate : wanted) {
        if (HasCyrillicFamily(candidate)) {
            family = candidate;
            break;
        }
    }
    QFont font(family.isEmpty() ? SansSerifFamily() : family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QFont MainWindowFont()
{
    // The condensed sans-serif keeps the designed columns' captions whole ("Количество" in
    // 84 pixels), which the ordinary bold sans-serif is too wide for.
    return MakeFont({QStringLiteral("Comic Sans MS"), QStringLiteral("DejaVu Sans Condensed")}, 13,
                    true);
}

QFont SearchWindowFont()
{
    return MakeFont({QStringLiteral("MS Sans Serif")}, 11, false);
}

} // namespace platform
