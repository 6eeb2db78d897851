#include "AlarmReceiver.h"

#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>

#include <QDateTime>

namespace NolvekHost
{

namespace
{

// The command of an alarm text; the plug-in sends no other.
constexpr long kAlarmCommand = 100;
// The seconds of an event whose time the panel did not give.
constexpr qint64 kUnknownTime = 4294967295;

} // namespace

CAlarmReceiver::CAlarmReceiver(AlarmHandler fnHandle) : m_fnHandle(std::move(fnHandle))
{
    dal::SetCorvaneAlarmCallBack(&CAlarmReceiver::OnAlarm, this);
}

CAlarmReceiver::~CAlarmReceiver()
{
    // Only our own registration is cleared; a newer receiver's stays.
    dal::CorvaneAlarmCallBack pfnCallBack = nullptr;
    void* pUser = nullptr;
    dal::GetCorvaneAlarmCallBack(pfnCallBack, pUser);
    if (pUser == this)
        dal::SetCorvaneAlarmCallBack(nullptr, nullptr);
}

QString CAlarmReceiver::FormatLine(const QByteArray& text)
{
    bool bNumber = false;
    const qint64 iSeconds = text.mid(text.lastIndexOf('_') + 1).toLongLong(&bNumber);
    const QString strTime =
        bNumber && iSeconds != kUnknownTime
            ? QDateTime::fromSecsSinceEpoch(iSeconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            : QStringLiteral("time unknown");
    return QStringLiteral("alarm: %1 (%2)").arg(QString::fromUtf8(text), strTime);
}

int CAlarmReceiver::OnAlarm(long lCommand, void* /*pAlarmer*/, char* pBuffer, unsigned long uLength,
                            void* pUser)
{
    if (lCommand != kAlarmCommand || !pBuffer || !pUser)
        return 0;
    const auto* pReceiver = static_cast<const CAlarmReceiver*>(pUser);
    // A deep copy: the plug-in frees the buffer once this returns, and a handler may keep the text.
    pReceiver->m_fnHandle(QByteArray(pBuffer, static_cast<int>(uLength)));
    return 1;
}

} // namespace NolvekHost
