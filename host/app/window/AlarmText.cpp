/*
 * Splits an alarm text at its first "#" and checks the parts on both sides before marking the
 * result valid.
 */
#include "AlarmText.h"

#include <QList>

namespace NolvekHost
{

SAlarmText SAlarmText::Parse(const QByteArray& text)
{
    SAlarmText alarm;
    const int iHash = text.indexOf('#');
    if (iHash < 0)
        return alarm;
    const QList<QByteArray> listSource = text.left(iHash).split('_');
    const QByteArray tail = text.mid(iHash + 1);
    const int iFirst = tail.indexOf('_');
    const int iLast = tail.lastIndexOf('_');
    // Two separate underscores are needed after the "#". In "Alarm_Burglary_1715940672" they are
    // at 5 and 14, which gives the 8 characters "Burglary"; two adjacent ones give an empty text,
    // which is still valid.
    if (listSource.size() != 3 || iFirst < 0 || iLast <= iFirst)
        return alarm;

    bool bPanel = false, bKind = false, bTime = false;
    const uint uPanel = listSource.at(0).toUInt(&bPanel);
    const int iKind = listSource.at(1).toInt(&bKind);
    const qlonglong iTime = tail.mid(iLast + 1).toLongLong(&bTime);
    if (!bPanel || !bKind || !bTime || (iKind != 0 && iKind != 1))
        return alarm;
    if (iKind == 1)
    {
        bool bZone = false;
        // toUInt returns 0 on failure, so a rejected text leaves idZone at its default.
        alarm.idZone = listSource.at(2).toUInt(&bZone);
        if (!bZone)
            return alarm;
    }
    else if (listSource.at(2) != "-1")
    {
        return alarm;
    }
    alarm.bValid = true;
    alarm.idPanel = uPanel;
    alarm.bZone = iKind == 1;
    alarm.iTime = iTime;
    alarm.strEvent = QString::fromUtf8(tail.left(iFirst));
    alarm.strText = QString::fromUtf8(tail.mid(iFirst + 1, iLast - iFirst - 1));
    return alarm;
}

} // namespace NolvekHost
