/*
 * Reads a fixed-width date and time text, checking its length, separators, digits and ranges in
 * that order, and answers nothing at the first check that fails.
 */
#include "logical/PanelDateTime.h"

namespace CorvaneDevicePlugin
{

namespace
{

// Two decimal digits at iAt, or -1.
int TwoDigits(const QString& str, int iAt)
{
    const QChar c1 = str.at(iAt);
    const QChar c2 = str.at(iAt + 1);
    if (c1 < QLatin1Char('0') || c1 > QLatin1Char('9') || c2 < QLatin1Char('0') || c2 > QLatin1Char('9'))
        return -1;
    return (c1.unicode() - '0') * 10 + (c2.unicode() - '0');
}

} // namespace

std::optional<PanelDateTime> PanelDateTime::Read(const QString& strText)
{
    static const char kForm[] = "dd/MM/yy hh:mm:ss";
    // sizeof counts the terminating zero, so the text must have 17 characters; this also keeps
    // every at() below in range.
    if (strText.size() != int(sizeof kForm) - 1)
        return std::nullopt;
    // Only separators are compared; the form's letters just hold the digits' places.
    for (int i = 0; kForm[i]; ++i)
    {
        const char c = kForm[i];
        if ((c == '/' || c == ' ' || c == ':') && strText.at(i) != QLatin1Char(c))
            return std::nullopt;
    }
    PanelDateTime at;
    at.iDay = TwoDigits(strText, 0);
    at.iMonth = TwoDigits(strText, 3);
    at.iYear = TwoDigits(strText, 6);
    at.iHour = TwoDigits(strText, 9);
    at.iMinute = TwoDigits(strText, 12);
    at.iSecond = TwoDigits(strText, 15);
    if (at.iDay < 0 || at.iMonth < 0 || at.iYear < 0 || at.iHour < 0 || at.iMinute < 0 || at.iSecond < 0)
        return std::nullopt;
    // Digits alone are not enough: "31/02/24 10:00:00" gets this far and is refused by its date.
    if (!QTime::isValid(at.iHour, at.iMinute, at.iSecond) || !at.Date().isValid())
        return std::nullopt;
    return at;
}

} // namespace CorvaneDevicePlugin
