#pragma once
// CCloudMessage turns one text frame received from the panel cloud into a classified message: its
// kind and the few members the client acts on (the session token, an error code, a command id, the
// event numbers of a batch's items and of a subscription's answer).
// A "data" or "events" frame is itself the message the application reads (a panel-data or event
// message with a "msg" member added), so its payload is the frame's own bytes, checked but never
// rebuilt. Those frames, nearly all the traffic, are checked in one pass without a document
// (CFrameScanner); every other frame, and any frame that pass is unsure of, is parsed by Qt. Anything the
// client cannot act on safely is classified as Kind::Unknown, with a short reason for the debug log that
// never quotes the frame.
//
// It needs no socket, so that the fuzz target and the unit tests can feed it arbitrary bytes.
//
//   CCloudMessage msg = CCloudMessage::Parse(CCloudMessage::Channel::PanelData, frame);
//   if (msg.GetKind() == CCloudMessage::Kind::Handshake) keepToken(msg.Token());
//
// Thread rules: a plain value type without shared state; Parse may run on any thread.

#include <homectrl/BatchNumbering.h>
#include <homectrl/HomeControlExport.h>

#include <QByteArray>
#include <QString>

namespace HomeCtrl
{

class HOMECTRL_EXPORT CCloudMessage
{
public:
    // Which connection the frame came from: each accepts its own set of kinds.
    enum class Channel
    {
        PanelData,
        EventStream
    };

    enum class Kind
    {
        Unknown,
        // panel-data connection
        Welcome,
        Password,
        Subscription,
        Handshake,
        Data,
        Ack,
        Nak,
        Resumed,
        // event stream
        Subscribed,
        Events,
        Pong,
        // both
        Error
    };

    // Both sides refuse messages above this size (bytes of the UTF-8 text).
    static constexpr int kMaxMessageBytes = 1048576;
    // The only "protocol" a "welcome" may name: 2 is the version whose data and events frames
    // are the messages themselves (1 nested them under "data").
    static constexpr int kProtocolVersion = 2;

    static CCloudMessage Parse(Channel eChannel, const QByteArray& frame);

    Kind GetKind() const { return m_eKind; }
    bool IsUnknown() const { return m_eKind == Kind::Unknown; }
    // Why a frame is unknown data; safe to log (it never contains frame content).
    const char* UnknownReason() const { return m_pszReason; }

    // Data and Events: the frame as received (a JSON object, at most kMaxMessageBytes).
    const QByteArray& Payload() const { return m_payload; }
    // Data: the "type" member (empty when absent); "user" ends a full pass.
    const QString& DataType() const { return m_strDataType; }
    // Events: the "count" member (-1 ends the stream).
    int EventCount() const { return m_iEventCount; }
    // Events: the items of "detail" by their event numbers (Shape::None without a "detail" array),
    // read by whichever pass read the frame, with the same result.
    const CBatchNumbering& Numbering() const { return m_numbering; }
    // Subscribed: "after", the number the stream follows on from; -1 when the cloud sent none.
    qint64 After() const { return m_iAfter; }
    // Subscribed: "lost", how many events the cloud no longer holds; 0 when absent.
    qint64 Lost() const { return m_iLost; }
    // Handshake: the session token. Never log it.
    const QByteArray& Token() const { return m_token; }
    // Error and Nak: the "code" member.
    const QString& Code() const { return m_strCode; }
    // Ack and Nak: the command id.
    qint64 CommandId() const { return m_iCommandId; }

private:
    static CCloudMessage Unknown(const char* pszReason);
    static CCloudMessage DataMessage(const QByteArray& frame, const QString& strType);
    static CCloudMessage EventsMessage(const QByteArray& frame, bool bCountIsNumber, double dCount,
                                       bool bDetailIsArray, const CBatchNumbering& numbering);

    Kind m_eKind = Kind::Unknown;
    const char* m_pszReason = "";
    QByteArray m_payload;
    QString m_strDataType;
    int m_iEventCount = 0;
    CBatchNumbering m_numbering;
    qint64 m_iAfter = -1;
    qint64 m_iLost = 0;
    QByteArray m_token;
    QString m_strCode;
    qint64 m_iCommandId = 0;
};

} // namespace HomeCtrl
