#pragma once
// CCloudRequest builds the messages the client sends to the panel cloud, and checks that the
// details handed in by the application hold what those messages need. Keeping the key names in one
// place means a details object that passes the check always yields a complete message.
//
// The login, resume and subscribe messages carry credentials (app password, user code, session
// token): callers send them and never log them.
//
// Thread rules: stateless functions; any thread.

#include <homectrl/HomeControlExport.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace HomeCtrl
{

class HOMECTRL_EXPORT CCloudRequest
{
public:
    // The panel-data login needs every key of the connection details and a non-empty "PanelId".
    static bool HasLoginDetails(const QJsonObject& details);
    // The event stream needs "apns", "panelid" (not empty) and "events".
    static bool HasEventDetails(const QJsonObject& details);

    static QString LoginPanelId(const QJsonObject& details);
    static QString EventPanelId(const QJsonObject& details);

    static QByteArray Hello(const QJsonObject& details);
    static QByteArray Login(const QJsonObject& details);
    static QByteArray Resume(const QString& strPanelId, const QByteArray& token);
    // iAfter: the number of the last event delivered, sent as "after" so that the stream follows
    // on from it; -1 (none known) sends none.
    static QByteArray Subscribe(const QJsonObject& eventDetails, const QByteArray& token, qint64 iAfter);
    static QByteArray Ping();

    // Command bodies without "msg" and "id": a command may wait in a queue before its connection
    // exists, and the id counts per connection, so both are added only when it is sent.
    static QJsonObject ArmCommand(const QByteArray& areas, bool bMode);
    static QJsonObject DisarmCommand(const QByteArray& areas);
    static QJsonObject OmitCommand(int iNumber, int iValue);
    static QJsonObject OutputCommand(int iNumber, int iValue);
    static QJsonObject LogCommand(int iCount);
    static QByteArray Command(QJsonObject body, qint64 iId);
};

} // namespace HomeCtrl
