/*
 * Writes JSON string literals and measures UTF-8 length by walking the UTF-16 units of a string
 * once, with no intermediate document or byte array.
 */
#include "JsonText.h"

namespace CloudSim
{
namespace JsonText
{

void AppendString(QString& strOut, const QString& strValue)
{
    static const char kHex[] = "0123456789abcdef";
    // Room for the text and both quotes; escapes can still make it grow.
    strOut.reserve(strOut.size() + strValue.size() + 2);
    strOut += QLatin1Char('"');
    for (const QChar ch : strValue)
    {
        const ushort u = ch.unicode();
        switch (u)
        {
        case '"':
            strOut += QLatin1String("\\\"");
            break;
        case '\\':
            strOut += QLatin1String("\\\\");
            break;
        case '\n':
            strOut += QLatin1String("\\n");
            break;
        case '\r':
            strOut += QLatin1String("\\r");
            break;
        case '\t':
            strOut += QLatin1String("\\t");
            break;
        default:
            if (u < 0x20)
            {
                strOut += QLatin1String("\\u00");
                strOut += QLatin1Char(kHex[u >> 4]);
                strOut += QLatin1Char(kHex[u & 0xf]);
            }
            else
            {
                strOut += ch;
            }
        }
    }
    strOut += QLatin1Char('"');
}

qsizetype Utf8Size(const QString& strText)
{
    // Sizes follow the UTF-8 ranges: "A" counts 1, "é" 2, "€" 3, and a character beyond U+FFFF,
    // held as a surrogate pair, 4 in total.
    qsizetype iBytes = 0;
    for (const QChar ch : strText)
    {
        const ushort u = ch.unicode();
        if (u < 0x80)
            iBytes += 1;
        else if (u < 0x800)
            iBytes += 2;
        else if (ch.isHighSurrogate())
            iBytes += 4; // the pair's low half adds nothing
        else if (ch.isLowSurrogate())
            iBytes += 0;
        else
            iBytes += 3;
    }
    return iBytes;
}

} // namespace JsonText
} // namespace CloudSim
