#pragma once
// PanelDateTime is a date and time as a panel writes it, "dd/MM/yy hh:mm:ss", read by position:
// two digits per field, the year yy standing for 20yy. Event items and log entries carry it.
//
//   if (const std::optional<PanelDateTime> at = PanelDateTime::Read(strText))
//       ... at->Date(), at->Time() ...
//
// Reading by position rather than with QDateTime::fromString matters twice: this runs for every
// event, where the general parser costs more than the whole message's JSON parse, and Qt reads a
// two-digit year as 19yy, where 29/02/00 does not exist.
//
// Thread rules: a value type; no shared state.

#include <QDate>
#include <QLatin1String>
#include <QString>
#include <QTime>

#include <optional>

namespace CorvaneDevicePlugin
{

struct PanelDateTime
{
    int iDay = 0;
    int iMonth = 0;
    int iYear = 0; // 0 to 99, for 2000 to 2099
    int iHour = 0;
    int iMinute = 0;
    int iSecond = 0;

    // Nothing unless the text is exactly that form and a real date and time of 20yy.
    static std::optional<PanelDateTime> Read(const QString& strText);
    static std::optional<PanelDateTime> Read(QLatin1String text);

    QDate Date() const { return QDate(2000 + iYear, iMonth, iDay); }
    QTime Time() const { return QTime(iHour, iMinute, iSecond); }
};

} // namespace CorvaneDevicePlugin
