#include "CloudMessage.h"

#include "FrameScanner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace HomeCtrl
{

namespace
{

// JSON numbers are doubles; a member that must be an integer is refused when it has a fraction or
// lies outside the range, instead of being truncated into something the sender did not mean.
bool ReadWhole(double dValue, qint64 iMin, qint64 iMax, qint64* pResult)
{
    if (!std::isfinite(dValue) || std::floor(dValue) != dValue)
        return false;
    if (dValue < static_cast<double>(iMin) || dValue > static_cast<double>(iMax))
        return false;
    *pResult = static_cast<qint64>(dValue);
    return true;
}

bool ReadInteger(const QJsonValue& value, qint64 iMin, qint64 iMax, qint64* pResult)
{
    return value.isDouble() && ReadWhole(value.toDouble(), iMin, iMax, pResult);
}

bool IsOk(const QJsonObject& object)
{
    return object.value(QLatin1String("result")).toString() == QLatin1String("ok");
}

} // namespace

CCloudMessage CCloudMessage::Unknown(const char* pszReason)
{
    CCloudMessage message;
    message.m_pszReason = pszReason;
    return message;
}

CCloudMessage CCloudMessage::DataMessage(const QByteArray& frame, const QString& strType)
{
    // The frame is the panel-data message itself (its extra "msg" member is ignored by the
    // application), so it is handed on as it came instead of being written anew.
    CCloudMessage message;
    message.m_eKind = Kind::Data;
    message.m_strDataType = strType;
    message.m_payload = frame;
    return message;
}

CCloudMessage CCloudMessage::EventsMessage(const QByteArray& frame, bool bCountIsNumber, double dCount,
                                           bool bDetailIsArray, const CBatchNumbering& numbering)
{
    // As with "data": the frame is the event message, handed on as it came.
    qint64 iCount = 0;
    if (!bCountIsNumber || !ReadWhole(dCount, -1, std::numeric_limits<qint32>::max(), &iCount))
        return Unknown("events without a valid count");
    if (iCount >= 1 && !bDetailIsArray)
        return Unknown("events without detail");
    CCloudMessage message;
    message.m_eKind = Kind::Events;
    message.m_iEventCount = static_cast<int>(iCount);
    message.m_numbering = numbering;
    message.m_payload = frame;
    return message;
}

CCloudMessage CCloudMessage::Parse(Channel eChannel, const QByteArray& frame)
{
    if (frame.size() > kMaxMessageBytes)
        return Unknown("message too large");

    // Data and event frames, nearly all the traffic, are checked and read in one pass without a
    // document; anything that pass is unsure of gets the full parse below, with the same result.
    // A frame the pass scans holds no raw control character (it takes none inside strings, and
    // only space, tab, line feed and carriage return between tokens), so the check below is not
    // needed for it.
    CFrameScanner::SResult scanned;
    const bool bScanned = CFrameScanner::Scan(frame, &scanned) == CFrameScanner::Outcome::Scanned;
    if (bScanned && scanned.bMsgIsString)
    {
        if (eChannel == Channel::PanelData && scanned.msg == "data")
            return scanned.bTypeIsString
                       ? DataMessage(frame, QString::fromUtf8(scanned.type.data(),
                                                              static_cast<int>(scanned.type.size())))
                       : Unknown("data without a type");
        if (eChannel == Channel::EventStream && scanned.msg == "events")
            return EventsMessage(frame, scanned.eCount == CFrameScanner::CountKind::Number, scanned.dCount,
                                 scanned.bDetailIsArray, scanned.numbering);
    }

    // JSON allows no raw control characters (inside strings they must be escaped), but Qt's
    // parser takes them; refusing them here keeps what reaches the application standard JSON.
    if (!bScanned)
    {
        for (const char c : frame)
        {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return Unknown("raw control character");
        }
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame, &error);
    if (error.error != QJsonParseError::NoError)
        return Unknown("not JSON");
    if (!document.isObject())
        return Unknown("not a JSON object");

    const QJsonObject object = document.object();
    const QJsonValue msgValue = object.value(QLatin1String("msg"));
    if (!msgValue.isString())
        return Unknown("no msg member");
    const QString strMsg = msgValue.toString();

    CCloudMessage message;

    if (strMsg == QLatin1String("error"))
    {
        const QJsonValue code = object.value(QLatin1String("code"));
        if (!code.isString())
            return Unknown("error without code");
        message.m_eKind = Kind::Error;
        message.m_strCode = code.toString();
        return message;
    }

    if (eChannel == Channel::PanelData)
    {
        if (strMsg == QLatin1String("welcome"))
        {
            qint64 iProtocol = 0;
            if (!ReadInteger(object.value(QLatin1String("protocol")), kProtocolVersion, kProtocolVersion,
                             &iProtocol))
                return Unknown("unsupported protocol");
            message.m_eKind = Kind::Welcome;
        }
        else if (strMsg == QLatin1String("password"))
        {
            if (!IsOk(object))
                return Unknown("password result not ok");
            message.m_eKind = Kind::Password;
        }
        else if (strMsg == QLatin1String("subscription"))
        {
            if (!IsOk(object))
                return Unknown("subscription result not ok");
            message.m_eKind = Kind::Subscription;
        }
        else if (strMsg == QLatin1String("handshake"))
        {
            if (!IsOk(object))
                return Unknown("handshake result not ok");
            const QJsonValue token = object.value(QLatin1String("token"));
            if (!token.isString() || token.toString().isEmpty())
                return Unknown("handshake without token");
            message.m_eKind = Kind::Handshake;
            message.m_token = token.toString().toUtf8();
        }
        else if (strMsg == QLatin1String("data"))
        {
            // Every panel-data message names its type; one that does not is not a message of this
            // protocol (version 1 nested the message under "data", and a server that still did
            // would otherwise feed the application frames it reads as nothing).
            const QJsonValue type = object.value(QLatin1String("type"));
            if (!type.isString())
                return Unknown("data without a type");
            return DataMessage(frame, type.toString());
        }
        else if (strMsg == QLatin1String("ack") || strMsg == QLatin1String("nak"))
        {
            const bool bAck = strMsg == QLatin1String("ack");
            if (!ReadInteger(object.value(QLatin1String("id")), 0, std::numeric_limits<qint32>::max(),
                             &message.m_iCommandId))
                return Unknown("ack or nak without id");
            message.m_eKind = bAck ? Kind::Ack : Kind::Nak;
            if (!bAck)
                message.m_strCode = object.value(QLatin1String("code")).toString();
        }
        else if (strMsg == QLatin1String("resumed"))
        {
            message.m_eKind = Kind::Resumed;
        }
        else
        {
            return Unknown("kind not expected on the panel-data connection");
        }
        return message;
    }

    if (strMsg == QLatin1String("subscribed"))
    {
        // Both are optional (a cloud that does not number its events sends neither), but one that
        // is there must be a number the client can follow on from.
        const QJsonValue after = object.value(QLatin1String("after"));
        if (!after.isUndefined())
        {
            message.m_iAfter = CBatchNumbering::WholeNumber(after.isDouble(), after.toDouble(), 0);
            if (message.m_iAfter < 0)
                return Unknown("subscribed with an invalid after");
        }
        const QJsonValue lost = object.value(QLatin1String("lost"));
        if (!lost.isUndefined())
        {
            message.m_iLost = CBatchNumbering::WholeNumber(lost.isDouble(), lost.toDouble(), 0);
            if (message.m_iLost < 0)
                return Unknown("subscribed with an invalid lost");
        }
        message.m_eKind = Kind::Subscribed;
    }
    else if (strMsg == QLatin1String("pong"))
    {
        message.m_eKind = Kind::Pong;
    }
    else if (strMsg == QLatin1String("events"))
    {
        const QJsonValue count = object.value(QLatin1String("count"));
        const QJsonValue detail = object.value(QLatin1String("detail"));
        CBatchNumbering numbering;
        for (const QJsonValue& item : detail.toArray())
        {
            const QJsonValue seq = item.toObject().value(QLatin1String("seq"));
            numbering.AddItem(CBatchNumbering::ItemNumber(seq.isDouble(), seq.toDouble()));
        }
        return EventsMessage(frame, count.isDouble(), count.toDouble(), detail.isArray(), numbering);
    }
    else
    {
        return Unknown("kind not expected on the event stream");
    }
    return message;
}

} // namespace HomeCtrl
