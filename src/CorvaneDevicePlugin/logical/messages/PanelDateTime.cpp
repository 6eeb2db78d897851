/*
 * Reads a fixed-width date and time text into numbers. Both Read overloads run the same template,
 * and the CodeAt overloads hide which kind of text it is. Length, separators, digits and calendar
 * are checked in that order, and the first failure gives nullopt.
 */
#include "logical/messages/PanelDateTime.h"

namespace CorvaneDevicePlugin
{

namespace
{

// The character at iAt as a code, for either kind of text.
char16_t CodeAt(const QString& str, int iAt)
{
    return str.at(iAt).unicode();
}

char16_t CodeAt(QLatin1String str, int iAt)
{
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed.
    return static_cast<unsigned char>(str.at(iAt).toLatin1());
}

// Two decimal digits at iAt, or -1.
template <class TText> int TwoDigits(const TText& text, int iAt)
{
    const char16_t c1 = CodeAt(text, iAt);
    const char16_t c2 = CodeAt(text, iAt + 1);
    if (c1 < '0' || c1 > '9' || c2 < '0' || c2 > '9')
        return -1;
    return (c1 - '0') * 10 + (c2 - '0');
}

template <class TText> std::optional<PanelDateTime> ReadText(const TText& text)
{
    static const char kForm[] = "dd/MM/yy hh:mm:ss";
    // Must come first: it keeps the fixed positions read below, up to 16, inside the text.
    if (text.size() != int(sizeof kForm) - 1)
        return std::nullopt;
    for (int i = 0; kForm[i]; ++i)
    {
        const char c = kForm[i];
        if ((c == '/' || c == ' ' || c == ':') && CodeAt(text, i) != char16_t(c))
            return std::nullopt;
    }
    PanelDateTime at;
    at.iDay = TwoDigits(text, 0);
    at.iMonth = TwoDigits(text, 3);
    at.iYear = TwoDigits(text, 6);
    at.iHour = TwoDigits(text, 9);
    at.iMinute = TwoDigits(text, 12);
    at.iSecond = TwoDigits(text, 15);
    if (at.iDay < 0 || at.iMonth < 0 || at.iYear < 0 || at.iHour < 0 || at.iMinute < 0 || at.iSecond < 0)
        return std::nullopt;
    // Digits alone are not enough: "31/02/24 10:00:00" gets this far, but February has no day 31.
    if (!QTime::isValid(at.iHour, at.iMinute, at.iSecond) || !at.Date().isValid())
        return std::nullopt;
    return at;
}

} // namespace

std::optional<PanelDateTime> PanelDateTime::Read(const QString& strText)
{
    return ReadText(strText);
}

std::optional<PanelDateTime> PanelDateTime::Read(QLatin1String text)
{
    return ReadText(text);
}

} // namespace CorvaneDevicePlugin
