/*
 * Converts between the catalogue's bytes and Qt's strings character by character, leaving each
 * mapping to the core's functions.
 */
#include "document/CodePage1251.h"

#include "catalogue/code_page_1251.h"

namespace platform {

QString FromCp1251(std::string_view bytes)
{
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    // The loop writes each of the characters left uninitialized above. The cast keeps a byte such
    // as 0xC0 from turning negative where char is signed.
    for (const char b : bytes) {
        *out++ = QChar(catalogue::Cp1251ToUnicode(static_cast<unsigned char>(b)));
    }
    return text;
}

std::string ToCp1251(QStringView text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the basic plane is one character, and one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Steps over the low half, which would otherwise be converted on its own.
            ++i;
            bytes.push_back('?');
            continue;
        }
        bytes.push_back(catalogue::UnicodeToCp1251(c.unicode()));
    }
    return bytes;
}

void AppendUtf8(std::string_view bytes, std::string& utf8)
{
    catalogue::AppendUtf8(bytes, utf8);
}

} // namespace platform
