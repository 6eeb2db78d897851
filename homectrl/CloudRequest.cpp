/*
 * Builds the JSON texts the client sends to the cloud, without keeping any state between calls.
 * Session requests come out as finished bytes, filled from two detail objects of the caller with
 * different key spellings, one for the login and one for the event stream. Panel commands take two
 * steps: a builder returns the body as an object, then Command adds the envelope and the id and
 * writes it out. The builders do not check their input, so the two Has...Details tests belong
 * before them.
 */
#include "CloudRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace HomeCtrl
{

namespace
{

// "SaveAppPwd" is left out on purpose: Login reads it with a default of 0, so details without it
// still pass.
const char* const kLoginKeys[] = {"AppUser", "DeviceId",    "PushId",  "AppVersion", "AppType",  "OSVersion",
                                  "OSName",  "NetworkType", "AppLang", "PanelId",    "PanelPwd", "UserCode"};
const char* const kEventKeys[] = {"apns", "panelid", "events"};

// Tests presence only: a key holding null or a value of an unexpected type passes. N is deduced,
// so a key added to a list needs no count changed.
template <size_t N> bool HasAll(const QJsonObject& details, const char* const (&keys)[N])
{
    for (const char* pszKey : keys)
    {
        if (!details.contains(QLatin1String(pszKey)))
            return false;
    }
    return true;
}

QByteArray Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonArray AreaList(const QByteArray& areas)
{
    QJsonArray list;
    // Each byte is an area number, not a text digit. The cast through unsigned char keeps byte
    // 0xC8 as 200; where char is signed it would become -56.
    for (char cArea : areas)
        list.append(static_cast<int>(static_cast<unsigned char>(cArea)));
    return list;
}

// A command that sets one value of one numbered element; pszElement names the element's kind.
QJsonObject ElementCommand(const char* pszCommand, const char* pszElement, int iNumber, int iValue)
{
    QJsonObject body;
    body.insert(QLatin1String("command"), QLatin1String(pszCommand));
    body.insert(QLatin1String(pszElement), iNumber);
    body.insert(QLatin1String("value"), iValue);
    return body;
}

} // namespace

// The panel ID must also be a non-empty string: a number there reads as empty and is refused.
bool CCloudRequest::HasLoginDetails(const QJsonObject& details)
{
    return HasAll(details, kLoginKeys) && !LoginPanelId(details).isEmpty();
}

bool CCloudRequest::HasEventDetails(const QJsonObject& details)
{
    return HasAll(details, kEventKeys) && !EventPanelId(details).isEmpty();
}

QString CCloudRequest::LoginPanelId(const QJsonObject& details)
{
    return details.value(QLatin1String("PanelId")).toString();
}

QString CCloudRequest::EventPanelId(const QJsonObject& details)
{
    return details.value(QLatin1String("panelid")).toString();
}

// Values are copied with their JSON type. A missing one is undefined, and inserting that leaves
// the member out.
QByteArray CCloudRequest::Hello(const QJsonObject& details)
{
    QJsonObject hello;
    hello.insert(QLatin1String("msg"), QLatin1String("hello"));
    hello.insert(QLatin1String("appUser"), details.value(QLatin1String("AppUser")));
    hello.insert(QLatin1String("deviceId"), details.value(QLatin1String("DeviceId")));
    hello.insert(QLatin1String("pushId"), details.value(QLatin1String("PushId")));
    hello.insert(QLatin1String("appVersion"), details.value(QLatin1String("AppVersion")));
    hello.insert(QLatin1String("appType"), details.value(QLatin1String("AppType")));
    hello.insert(QLatin1String("osVersion"), details.value(QLatin1String("OSVersion")));
    hello.insert(QLatin1String("osName"), details.value(QLatin1String("OSName")));
    hello.insert(QLatin1String("networkType"), details.value(QLatin1String("NetworkType")));
    hello.insert(QLatin1String("appLang"), details.value(QLatin1String("AppLang")));
    return Compact(hello);
}

QByteArray CCloudRequest::Login(const QJsonObject& details)
{
    QJsonObject login;
    login.insert(QLatin1String("msg"), QLatin1String("login"));
    login.insert(QLatin1String("panelId"), LoginPanelId(details));
    login.insert(QLatin1String("appPassword"), details.value(QLatin1String("PanelPwd")));
    login.insert(QLatin1String("userCode"), details.value(QLatin1String("UserCode")));
    // Only a whole JSON number counts here; true or the string "1" is sent as 0.
    login.insert(QLatin1String("saveAppPwd"), details.value(QLatin1String("SaveAppPwd")).toInt(0));
    return Compact(login);
}

QByteArray CCloudRequest::Resume(const QString& strPanelId, const QByteArray& token)
{
    QJsonObject resume;
    resume.insert(QLatin1String("msg"), QLatin1String("resume"));
    resume.insert(QLatin1String("panelId"), strPanelId);
    resume.insert(QLatin1String("token"), QString::fromUtf8(token));
    return Compact(resume);
}

QByteArray CCloudRequest::Subscribe(const QJsonObject& eventDetails, const QByteArray& token, qint64 iAfter)
{
    QJsonObject subscribe;
    subscribe.insert(QLatin1String("msg"), QLatin1String("subscribe"));
    subscribe.insert(QLatin1String("panelId"), EventPanelId(eventDetails));
    subscribe.insert(QLatin1String("apns"), eventDetails.value(QLatin1String("apns")));
    subscribe.insert(QLatin1String("events"), eventDetails.value(QLatin1String("events")));
    subscribe.insert(QLatin1String("token"), QString::fromUtf8(token));
    // A negative number means there is no event to follow on from, so the member is omitted; 0 is
    // a real position and is sent.
    if (iAfter >= 0)
        subscribe.insert(QLatin1String("after"), QJsonValue(iAfter)); // written as a whole number
    return Compact(subscribe);
}

QByteArray CCloudRequest::Ping()
{
    return QByteArrayLiteral("{\"msg\":\"ping\"}");
}

QJsonObject CCloudRequest::ArmCommand(const QByteArray& areas, bool bMode)
{
    QJsonObject body;
    body.insert(QLatin1String("command"), QLatin1String("arm"));
    body.insert(QLatin1String("areas"), AreaList(areas));
    body.insert(QLatin1String("mode"), bMode);
    return body;
}

QJsonObject CCloudRequest::DisarmCommand(const QByteArray& areas)
{
    QJsonObject body;
    body.insert(QLatin1String("command"), QLatin1String("disarm"));
    body.insert(QLatin1String("areas"), AreaList(areas));
    return body;
}

// OmitCommand(5, 1) gives {"command":"omit","input":5,"value":1}, still without "msg" and "id".
QJsonObject CCloudRequest::OmitCommand(int iNumber, int iValue)
{
    return ElementCommand("omit", "input", iNumber, iValue);
}

QJsonObject CCloudRequest::OutputCommand(int iNumber, int iValue)
{
    return ElementCommand("output", "output", iNumber, iValue);
}

QJsonObject CCloudRequest::LogCommand(int iCount)
{
    QJsonObject body;
    body.insert(QLatin1String("command"), QLatin1String("log"));
    body.insert(QLatin1String("count"), iCount);
    return body;
}

// The body is a copy, so the caller's object stays as it was. Keep iId between 0 and 2147483647:
// CCloudMessage refuses an "ack" or "nak" with an id outside that range.
QByteArray CCloudRequest::Command(QJsonObject body, qint64 iId)
{
    body.insert(QLatin1String("msg"), QLatin1String("command"));
    body.insert(QLatin1String("id"), static_cast<double>(iId));
    return Compact(body);
}

} // namespace HomeCtrl
