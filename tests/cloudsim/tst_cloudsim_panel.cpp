// The panel-data endpoint of the simulated cloud (/panel): login walk, refusals, the data pass,
// commands, resume, and the framing rules.

#include "SimClient.h"
#include "TestScenario.h"

#include <TestCertificates.h>
#include <cloudsim/CloudServer.h>
#include <cloudsim/ScenarioBuilder.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using CloudSim::CCloudServer;

namespace
{
// The Detail item of a list message with that "R".
QJsonObject Item(const QJsonObject& data, int iNumber)
{
    // Missing or non-numeric "R" reads as 0, and a message without "Detail" gives an empty array,
    // so malformed data ends in no match instead of a crash.
    for (const QJsonValue& value : data.value("Detail").toArray())
    {
        if (value.toObject().value("R").toInt() == iNumber)
            return value.toObject();
    }
    // The empty object makes a later value("S").toString() yield an empty string, so a comparison
    // with "Set" or "Omitted" fails in the calling test.
    return {};
}

// Builds a flat command object: the arguments sit beside the fixed fields, not in a nested object.
// Command(3, "omit", {{"input", 5}, {"value", 1}}) becomes
// {"msg":"command","id":3,"command":"omit","input":5,"value":1}.
QJsonObject Command(int iId, const char* pszCommand, const QJsonObject& arguments = {})
{
    // The arguments go in first because insert() replaces an existing key; msg, id and command
    // therefore win over arguments of the same name.
    QJsonObject command = arguments;
    command.insert("msg", "command");
    command.insert("id", iId);
    command.insert("command", pszCommand);
    return command;
}
} // namespace

// Qt Test finds the tests through the meta-object, so they must stay private slots, and it pairs a
// test with its table by the suffix _data. init() and cleanup() run around each table row, not
// just once per function. The message indexes in the tests count from the opening of a connection:
// 0 to 3 are welcome, password, subscription and handshake, 4 to 8 the first data pass, and
// replies to commands start at 9.
class tst_CloudSimPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginWalksTheStepsInOrder_data();
    void loginWalksTheStepsInOrder();
    void testCertificatesChainToTheirOwnCa_data();
    void testCertificatesChainToTheirOwnCa();
    void refusalsComeInCheckOrderAndClose_data();
    void refusalsComeInCheckOrderAndClose();
    void passCarriesTheFullState();
    void bigPanelServesItsWholePass();

    void armAndDisarmChangeAreasAndRaiseEvents();
    void omitAndOutputChangeTheirElement_data();
    void omitAndOutputChangeTheirElement();
    void commandsThatCannotBeCarriedOutAreNaked_data();
    void commandsThatCannotBeCarriedOutAreNaked();
    void logListsHistoryNewestFirst();

    void resumeNeedsATokenOfThatPanel_data();
    void resumeNeedsATokenOfThatPanel();

    void unknownDataIsRefused_data();
    void unknownDataIsRefused();
    void sizeLimitIsOneMebibyte_data();
    void sizeLimitIsOneMebibyte();
    void silentConnectionIsClosed();
    void listenRefusesUnsafeSetups_data();
    void listenRefusesUnsafeSetups();

private:
    // Rebuilt for each row, so areas armed or zones omitted by one row are back in their scenario
    // state for the next. Tests that need another transport, timeout or address create a local
    // server instead.
    std::unique_ptr<CCloudServer> m_pServer;
};

// A failed check here makes Qt Test skip the test function for that row, so the tests can use
// m_pServer without checking that it listens.
void tst_CloudSimPanel::init()
{
    m_pServer = std::make_unique<CCloudServer>();
    QString strError;
    QVERIFY2(TestScenario::Serve(*m_pServer, &strError), qPrintable(strError));
}

void tst_CloudSimPanel::cleanup()
{
    // The clients are locals of the test function and are gone by now, so the server outlives its
    // connections.
    m_pServer.reset();
}

void tst_CloudSimPanel::loginWalksTheStepsInOrder_data()
{
    QTest::addColumn<bool>("bTls");
    QTest::newRow("tls") << true;
    QTest::newRow("plain ws on loopback") << false;
}

void tst_CloudSimPanel::loginWalksTheStepsInOrder()
{
    // The row picks the transport, so this test sets up a server of its own and leaves the one
    // from init() aside.
    QFETCH(bool, bTls);
    CCloudServer server;
    QString strError;
    QVERIFY(server.LoadScenario(TestScenario::Json(), &strError));
    // Port 0 lets the system choose a free port, so the address is known only from Url() after
    // Listen() has succeeded.
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, bTls ? CORVANE_TEST_SERVER_CERT : QString(),
                           bTls ? CORVANE_TEST_SERVER_KEY : QString(), &strError),
             qPrintable(strError));
    QCOMPARE(server.Url().scheme(), bTls ? QString("wss") : QString("ws"));
    // The TLS URL names the host as localhost, the plain one by its address; clients check the
    // name against the certificate.
    QCOMPARE(server.Url().host(), bTls ? QString("localhost") : QString("127.0.0.1"));
    // A spy records only what is emitted after its construction, so it has to exist before the
    // login starts.
    QSignalSpy loggedIn(&server, &CCloudServer::SignalPanelLoggedIn);

    CSimClient client(bTls ? CORVANE_TEST_CA : QString());
    QVERIFY(client.Open(CSimClient::Endpoint(server.Url(), "/panel")));
    QVERIFY(client.SslErrors().isEmpty());
    client.Send(CSimClient::Hello());
    QVERIFY(client.WaitForMessages(1));
    QCOMPARE(client.Messages().at(0), Json(R"({"msg":"welcome","protocol":2})"));
    // Nothing beyond the welcome until the app has sent its login.
    QCOMPARE(client.Messages().size(), 1);

    client.Send(CSimClient::LoginMessage("AB12CD34", TestScenario::kAppPassword, TestScenario::kUserCode));
    // The count includes what came before: one welcome, three login answers and five data messages
    // make nine.
    QVERIFY(client.WaitForMessages(9));
    QCOMPARE(client.Kinds(), QStringList({"welcome", "password", "subscription", "handshake", "data", "data",
                                          "data", "data", "data"}));
    QCOMPARE(client.Messages().at(1), Json(R"({"msg":"password","result":"ok"})"));
    QCOMPARE(client.Messages().at(2), Json(R"({"msg":"subscription","result":"ok","expires":"2031-05-17"})"));
    const QJsonObject handshake = client.Messages().at(3);
    QCOMPARE(handshake.value("result").toString(), QString("ok"));
    const QString strToken = handshake.value("token").toString();
    // The token is different at each login, so only its form is checked: 32 lower-case hexadecimal
    // digits.
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(strToken).hasMatch(), qPrintable(strToken));
    QCOMPARE(loggedIn.count(), 1);
    QCOMPARE(loggedIn.at(0).at(0).toString(), QString("AB12CD34"));
    QVERIFY(!client.IsClosed());

    // Each login is its own session.
    CSimClient second(bTls ? CORVANE_TEST_CA : QString());
    // The first client is still connected here, so this also shows that one panel accepts two
    // sessions at a time. Login() hands back the token, and an empty one counts as failure.
    const QString strSecondToken = TestScenario::Login(second, server.Url());
    QVERIFY(!strSecondToken.isEmpty());
    QVERIFY(strSecondToken != strToken);
}

void tst_CloudSimPanel::testCertificatesChainToTheirOwnCa_data()
{
    QTest::addColumn<QString>("strCert");
    QTest::addColumn<QString>("strKey");
    QTest::addColumn<QString>("strCa");
    // Tells whether the client should accept the chain. Two rows pair a server certificate with
    // its own CA and two cross them, so a client that accepted everything would fail the crossed
    // rows.
    QTest::addColumn<bool>("bTrusted");

    QTest::newRow("server by its CA")
        << CORVANE_TEST_SERVER_CERT << CORVANE_TEST_SERVER_KEY << CORVANE_TEST_CA << true;
    QTest::newRow("other server by other CA")
        << CORVANE_TEST_OTHER_SERVER_CERT << CORVANE_TEST_OTHER_SERVER_KEY << CORVANE_TEST_OTHER_CA << true;
    QTest::newRow("other server by the test CA")
        << CORVANE_TEST_OTHER_SERVER_CERT << CORVANE_TEST_OTHER_SERVER_KEY << CORVANE_TEST_CA << false;
    QTest::newRow("server by other CA")
        << CORVANE_TEST_SERVER_CERT << CORVANE_TEST_SERVER_KEY << CORVANE_TEST_OTHER_CA << false;
}

void tst_CloudSimPanel::testCertificatesChainToTheirOwnCa()
{
    QFETCH(QString, strCert);
    QFETCH(QString, strKey);
    QFETCH(QString, strCa);
    QFETCH(bool, bTrusted);

    // No scenario is loaded: the test ends with the opening of the connection, before a panel is
    // asked for.
    CCloudServer server;
    QString strError;
    QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, strCert, strKey, &strError), qPrintable(strError));
    CSimClient client(strCa);
    // In the crossed rows Open() must return false and SslErrors() must hold something, so the
    // failure is shown to come from the certificate and not from a dead port.
    QCOMPARE(client.Open(CSimClient::Endpoint(server.Url(), "/panel")), bTrusted);
    QCOMPARE(client.SslErrors().isEmpty(), bTrusted);
    // Both names of the certificate work, not only the one Url() hands out.
    QUrl byAddress = server.Url();
    // Only the host changes; scheme and port are kept, so the second client reaches the same
    // listener under the other name.
    byAddress.setHost("127.0.0.1");
    CSimClient direct(strCa);
    QCOMPARE(direct.Open(CSimClient::Endpoint(byAddress, "/panel")), bTrusted);
}

void tst_CloudSimPanel::refusalsComeInCheckOrderAndClose_data()
{
    QTest::addColumn<QString>("strPanelId");
    QTest::addColumn<QString>("strAppPassword");
    QTest::addColumn<QString>("strUserCode");
    // The kinds of message up to the refusal show how far the login got. This separates refusals
    // that share a code.
    QTest::addColumn<QStringList>("listKinds");
    QTest::addColumn<QString>("strCode");

    const QString strPw = TestScenario::kAppPassword;
    // This is the user code that is sent. The column of the same name holds the expected refusal
    // code.
    const QString strCode = TestScenario::kUserCode;
    // An expired subscription is found after the password was accepted, and the error then takes
    // the place of the subscription message.
    const QStringList afterPassword{"welcome", "password", "error"};
    // The states of the panel and the user code are checked after the subscription, so these
    // refusals come one message later.
    const QStringList afterSubscription{"welcome", "password", "subscription", "error"};
    QTest::newRow("unknown panel") << "NOPE0000" << strPw << strCode << QStringList{"welcome", "error"}
                                   << "panelUnknown";
    QTest::newRow("wrong app password")
        << "AB12CD34"
        << "wrong" << strCode << QStringList{"welcome", "error"} << "accessDenied";
    QTest::newRow("expired") << "EXPIRED1" << strPw << strCode << afterPassword << "subscriptionExpired";
    QTest::newRow("busy") << "BUSY0001" << strPw << strCode << afterSubscription << "panelBusy";
    QTest::newRow("not polling") << "NOPOLL01" << strPw << strCode << afterSubscription << "panelNotPolling";
    QTest::newRow("comms") << "COMMS001" << strPw << strCode << afterSubscription << "panelComms";
    // The code is the same as for a wrong app password. What differs is the position: here the
    // password and subscription answers come before the error, there only the welcome.
    QTest::newRow("wrong user code") << "AB12CD34" << strPw << "654321" << afterSubscription
                                     << "accessDenied";
    // The order of the checks decides which refusal a doubly wrong login gets.
    QTest::newRow("busy and wrong app password")
        << "BUSY0001"
        << "wrong" << strCode << QStringList{"welcome", "error"} << "accessDenied";
    // Two faults, one answer: the subscription is checked before the user code, so the list ends
    // after "password" and the code is subscriptionExpired, not accessDenied.
    QTest::newRow("expired and wrong user code")
        << "EXPIRED1" << strPw << "000000" << afterPassword << "subscriptionExpired";
    QTest::newRow("busy and wrong user code")
        << "BUSY0001" << strPw << "000000" << afterSubscription << "panelBusy";
}

void tst_CloudSimPanel::refusalsComeInCheckOrderAndClose()
{
    QFETCH(QString, strPanelId);
    QFETCH(QString, strAppPassword);
    QFETCH(QString, strUserCode);
    QFETCH(QStringList, listKinds);
    QFETCH(QString, strCode);
    QSignalSpy loggedIn(m_pServer.get(), &CCloudServer::SignalPanelLoggedIn);

    CSimClient client;
    QVERIFY(client.Open(CSimClient::Endpoint(m_pServer->Url(), "/panel")));
    client.Send(CSimClient::Hello());
    // The login must not overtake the hello exchange; a login sent without a hello is answered
    // with unknownData.
    QVERIFY(client.WaitForMessages(1));
    client.Send(CSimClient::LoginMessage(strPanelId, strAppPassword, strUserCode));
    // Waiting for the close, not for a number of messages, makes the list final, so the comparison
    // below also catches a message too many.
    QVERIFY(client.WaitForClosed());
    QCOMPARE(client.Kinds(), listKinds);
    const QJsonObject error = client.Messages().last();
    QCOMPARE(error.value("code").toString(), strCode);
    // The code is the contract; the text is for people, so it must be present but its wording is
    // left open.
    QVERIFY(!error.value("text").toString().isEmpty());
    QCOMPARE(loggedIn.count(), 0);
}

void tst_CloudSimPanel::passCarriesTheFullState()
{
    CSimClient client;
    QVERIFY(!TestScenario::Login(client, m_pServer->Url()).isEmpty());
    // Skips the four login answers at 0 to 3; what remains is the pass in its fixed order: panel,
    // area, input, output, user.
    const QList<QJsonObject> pass = client.Messages().mid(4);
    QCOMPARE(pass.size(), 5);
    QCOMPARE(Data(pass[0]), Json(R"({"type":"panel","Panel":"Home","Areas":2})"));
    QCOMPARE(Data(pass[1]), Json(R"({"type":"area","isnew":1,"Detail":[
        {"N":"House","R":1,"S":"Unset"},{"N":"Garage","R":2,"S":"Set"}]})"));
    // "R" is the element's number, not its position: the third zone has number 5. Lookups
    // therefore go through Item() instead of an array index.
    QCOMPARE(Data(pass[2]), Json(R"({"type":"input","isnew":1,"Detail":[
        {"N":"Front door","R":1,"S":"Normal"},{"N":"Back door","R":2,"S":"Omitted"},{"N":"Kitchen","R":5,"S":"Normal"}]})"));
    QCOMPARE(Data(pass[3]), Json(R"({"type":"output","isnew":1,"Detail":[{"N":"Siren","R":1,"S":"Off"}]})"));
    // The same area states as in the area message, sorted into two lists of numbers: Garage (2) is
    // set, House (1) is unset.
    QCOMPARE(Data(pass[4]), Json(R"({"type":"user","SetAreas":{"R":[2]},"UnsetAreas":{"R":[1]}})"));
}

void tst_CloudSimPanel::bigPanelServesItsWholePass()
{
    CloudSim::CScenarioBuilder builder;
    // The three numbers are areas, zones and outputs. The quotes and the line break in the
    // description have to survive the JSON on the way out and back in.
    builder.AddPanel("BIG00001", "pw", "1234", 32, 512, 64)["description"] = "Warehouse \"north\"\n";
    QString strError;
    // Loaded into a server that is already listening since init(); the login that follows must
    // find the new panel.
    QVERIFY2(m_pServer->LoadScenario(builder.ToJson(), &strError), qPrintable(strError));

    CSimClient client;
    QVERIFY(!client.Login(m_pServer->Url(), "BIG00001", "pw", "1234").isEmpty());
    const QList<QJsonObject> pass = client.Messages().mid(4);
    QCOMPARE(Data(pass[0]).value("Panel").toString(), QString("Warehouse \"north\"\n"));
    QCOMPARE(Data(pass[0]).value("Areas").toInt(), 32);
    QCOMPARE(Data(pass[1]).value("Detail").toArray().size(), 32);
    QCOMPARE(Data(pass[2]).value("Detail").toArray().size(), 512);
    // The last zone proves that the list is not cut off and that generated zones are numbered from
    // 1, with 512 as the last.
    QCOMPARE(Item(Data(pass[2]), 512), Json(R"({"N":"Zone 512","R":512,"S":"Normal"})"));
    QCOMPARE(Data(pass[3]).value("Detail").toArray().size(), 64);
    // Areas from the builder start unset, so all 32 numbers are expected in this list.
    QCOMPARE(Data(pass[4]).value("UnsetAreas").toObject().value("R").toArray().size(), 32);
}

void tst_CloudSimPanel::armAndDisarmChangeAreasAndRaiseEvents()
{
    QSignalSpy commands(m_pServer.get(), &CCloudServer::SignalCommand);
    CSimClient client;
    const QString strToken = TestScenario::Login(client, m_pServer->Url());
    QVERIFY(!strToken.isEmpty());
    CSimClient stream;
    // The event stream is opened with the token of the panel login and before the first command,
    // so the batches arrive one by one. Two messages precede them, which puts the first batch at
    // index 2.
    QVERIFY(stream.Subscribe(m_pServer->Url(), "AB12CD34", strToken));

    const QJsonObject arm = Command(7, "arm", {{"areas", QJsonArray{1}}, {"mode", false}});
    client.Send(arm);
    // Nine messages from the login, then one ack and a full pass of five.
    QVERIFY(client.WaitForMessages(9 + 6));
    QCOMPARE(client.Messages().at(9), Json(R"({"msg":"ack","id":7})"));
    const QList<QJsonObject> pass = client.Messages().mid(10, 5);
    QCOMPARE(Data(pass[0]).value("type").toString(), QString("panel"));
    QCOMPARE(Item(Data(pass[1]), 1).value("S").toString(), QString("Set"));
    // Area 2 was set from the start and area 1 joins it. The emptied list is still sent, as an
    // empty array, not left out.
    QCOMPARE(Data(pass[4]), Json(R"({"type":"user","SetAreas":{"R":[1,2]},"UnsetAreas":{"R":[]}})"));
    QCOMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0).at(0).toString(), QString("AB12CD34"));
    // The signal hands on the whole command object as the client sent it, including msg and id.
    QCOMPARE(commands.at(0).at(1).toJsonObject(), arm);

    QVERIFY(stream.WaitForMessages(3));
    const QJsonObject batch = Data(stream.Messages().at(2));
    QCOMPARE(batch.value("count").toInt(), 1);
    const QJsonObject item = batch.value("detail").toArray().at(0).toObject();
    QCOMPARE(item.value("t").toString(), QString("Tester")); // the app user of the session
    // In events the area number "r" is a string, while the panel data carries "R" as a number.
    QCOMPARE(item.value("area").toObject(), Json(R"({"e":"Armed","r":"1"})"));
    // Qt reads a two-digit year as 19xx, so "31" becomes 1931; adding 100 years gives 2031.
    // Without this the difference to now would be a century.
    const QDateTime when =
        QDateTime::fromString(item.value("dt").toString(), "dd/MM/yy hh:mm:ss").addYears(100);
    // The stamp is local time without a zone, so it is compared with the local clock; the minute
    // leaves room for a slow run.
    QVERIFY2(qAbs(when.secsTo(QDateTime::currentDateTime())) < 60, qPrintable(item.value("dt").toString()));

    // Two areas in one command: one pass, one batch with an event per area.
    client.Send(Command(8, "disarm", {{"areas", QJsonArray{2, 1}}}));
    // 15 messages so far, so the second ack is at 15, its pass at 16 to 20, and the user message,
    // last of the pass, at 20.
    QVERIFY(client.WaitForMessages(15 + 6));
    QCOMPARE(client.Messages().at(15), Json(R"({"msg":"ack","id":8})"));
    QCOMPARE(Data(client.Messages().at(20)),
             Json(R"({"type":"user","SetAreas":{"R":[]},"UnsetAreas":{"R":[1,2]}})"));
    QVERIFY(stream.WaitForMessages(4));
    const QJsonArray detail = Data(stream.Messages().at(3)).value("detail").toArray();
    QCOMPARE(Data(stream.Messages().at(3)).value("count").toInt(), 2);
    // Events follow the order in the command, 2 before 1, whereas the user message above lists the
    // areas in ascending order.
    QCOMPARE(detail.at(0).toObject().value("area").toObject(), Json(R"({"e":"Disarmed","r":"2"})"));
    QCOMPARE(detail.at(1).toObject().value("area").toObject(), Json(R"({"e":"Disarmed","r":"1"})"));
}

void tst_CloudSimPanel::omitAndOutputChangeTheirElement_data()
{
    QTest::addColumn<QJsonObject>("command");
    // Offset in the pass after the command. The ack is at 9 and the pass starts at 10, so the
    // input message is at 12 and the output message at 13.
    QTest::addColumn<int>("iPassIndex"); // 2 input, 3 output
    QTest::addColumn<int>("iNumber");
    QTest::addColumn<QString>("strState");

    QTest::newRow("omit zone 5") << Command(3, "omit", {{"input", 5}, {"value", 1}}) << 2 << 5 << "Omitted";
    // Zone 2 is omitted in the scenario, so this row sees a real change back to Normal.
    QTest::newRow("restore zone 2") << Command(3, "omit", {{"input", 2}, {"value", 0}}) << 2 << 2 << "Normal";
    QTest::newRow("output on") << Command(3, "output", {{"output", 1}, {"value", 1}}) << 3 << 1 << "On";
    // The siren is off already: a command that changes nothing still gets its ack and a full pass.
    QTest::newRow("output off") << Command(3, "output", {{"output", 1}, {"value", 0}}) << 3 << 1 << "Off";
}

void tst_CloudSimPanel::omitAndOutputChangeTheirElement()
{
    QFETCH(QJsonObject, command);
    QFETCH(int, iPassIndex);
    QFETCH(int, iNumber);
    QFETCH(QString, strState);

    CSimClient client;
    QVERIFY(!TestScenario::Login(client, m_pServer->Url()).isEmpty());
    client.Send(command);
    QVERIFY(client.WaitForMessages(9 + 6));
    QCOMPARE(client.Messages().at(9), Json(R"({"msg":"ack","id":3})"));
    QCOMPARE(Item(Data(client.Messages().at(10 + iPassIndex)), iNumber).value("S").toString(), strState);
    // The other elements keep their state.
    QCOMPARE(Data(client.Messages().at(11)), Data(client.Messages().at(5))); // areas
}

void tst_CloudSimPanel::commandsThatCannotBeCarriedOutAreNaked_data()
{
    QTest::addColumn<QJsonObject>("command");
    QTest::addColumn<QString>("strCode");

    QTest::newRow("unknown command") << Command(4, "selfdestruct") << "unknownCommand";
    QTest::newRow("arm without areas")
        << Command(4, "arm", {{"areas", QJsonArray{}}, {"mode", true}}) << "invalidArgument";
    // A number in quotes is not converted; the array must hold JSON numbers.
    QTest::newRow("arm area not a number")
        << Command(4, "arm", {{"areas", QJsonArray{"1"}}}) << "invalidArgument";
    // Area 1 exists and 9 does not. One unknown number refuses the whole command, so area 1 must
    // not be armed on the way.
    QTest::newRow("arm unknown area") << Command(4, "arm", {{"areas", QJsonArray{1, 9}}}) << "unknownArea";
    // Zone 3 lies in a gap: the panel has zones 1, 2 and 5. A check against the highest number or
    // the count of zones would miss it.
    QTest::newRow("omit unknown zone") << Command(4, "omit", {{"input", 3}, {"value", 1}}) << "unknownInput";
    QTest::newRow("omit value 2") << Command(4, "omit", {{"input", 1}, {"value", 2}}) << "invalidArgument";
    QTest::newRow("output unknown") << Command(4, "output", {{"output", 2}, {"value", 1}}) << "unknownOutput";
    QTest::newRow("log count 0") << Command(4, "log", {{"count", 0}}) << "invalidArgument";
}

void tst_CloudSimPanel::commandsThatCannotBeCarriedOutAreNaked()
{
    QFETCH(QJsonObject, command);
    QFETCH(QString, strCode);

    CSimClient client;
    QVERIFY(!TestScenario::Login(client, m_pServer->Url()).isEmpty());
    // The area message of the login pass, kept as the state before the refused command.
    const QJsonObject passBefore = Data(client.Messages().at(5));
    client.Send(command);
    QVERIFY(client.WaitForMessages(10));
    // The nak repeats the id, so the client can tell which command failed. No pass follows it: the
    // next message, at index 10, is already the ack of the next command.
    QCOMPARE(client.Messages().at(9), QJsonObject({{"msg", "nak"}, {"id", 4}, {"code", strCode}}));

    // The connection stays usable, and a refused arm changed no area, not even the known one.
    client.Send(Command(5, "arm", {{"areas", QJsonArray{2}}}));
    QVERIFY(client.WaitForMessages(16));
    QCOMPARE(client.Messages().at(10), Json(R"({"msg":"ack","id":5})"));
    // After the ack at 10 come the panel message at 11 and the areas at 12.
    QCOMPARE(Item(Data(client.Messages().at(12)), 1), Item(passBefore, 1));
}

void tst_CloudSimPanel::logListsHistoryNewestFirst()
{
    CSimClient client;
    QVERIFY(!TestScenario::Login(client, m_pServer->Url()).isEmpty());
    // Both commands go out without waiting for an ack; they are handled in the order sent, which
    // fixes the order of the history checked below.
    client.Send(Command(1, "arm", {{"areas", QJsonArray{1}}, {"mode", false}}));
    client.Send(Command(2, "omit", {{"input", 5}, {"value", 1}}));
    QVERIFY(client.WaitForMessages(9 + 12));

    client.Send(Command(3, "log", {{"count", 1}}));
    client.Send(Command(4, "log", {{"count", 100}}));
    // A log command changes no state, so it gets no pass: one ack and one list. The two answers
    // fill 21 to 24, with the lists at 22 and 24.
    QVERIFY(client.WaitForMessages(21 + 4));
    QCOMPARE(client.Messages().at(21), Json(R"({"msg":"ack","id":3})"));
    const QJsonObject one = Data(client.Messages().at(22));
    QCOMPARE(one.value("type").toString(), QString("log"));
    QCOMPARE(one.value("Detail").toArray().size(), 1);

    const QJsonArray all = Data(client.Messages().at(24)).value("Detail").toArray();
    // The count asks for at most that many entries: 100 still gives 2. It also shows that neither
    // the login nor the log commands enter the history.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0), one.value("Detail").toArray().at(0)); // newest first: the omit
    const QString strNewest = all.at(0).toObject().value("I").toString();
    const QString strOldest = all.at(1).toObject().value("I").toString();
    QVERIFY2(strNewest.contains("Zone 5") && strNewest.contains("omitted"), qPrintable(strNewest));
    QVERIFY2(strOldest.contains("Area 1") && strOldest.contains("armed"), qPrintable(strOldest));
    for (const QJsonValue& entry : all)
    {
        const QString strDate = entry.toObject().value("D").toString();
        // The pattern demands two digits per field but would let 99/99/99 through; the parse below
        // rejects dates that do not exist.
        QVERIFY2(QRegularExpression(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d$)").match(strDate).hasMatch(),
                 qPrintable(strDate));
        QVERIFY(QDateTime::fromString(strDate, "dd/MM/yy hh:mm:ss").isValid());
    }
}

void tst_CloudSimPanel::resumeNeedsATokenOfThatPanel_data()
{
    QTest::addColumn<QString>("strPanelId");
    QTest::addColumn<QString>("strWhichToken"); // "own", "other panel's", "made up", "none"
    QTest::addColumn<bool>("bAfterHello");
    QTest::addColumn<QString>("strAnswer"); // "resumed" or the refusal code

    QTest::newRow("own token") << "AB12CD34"
                               << "own" << false << "resumed";
    QTest::newRow("own token after hello") << "AB12CD34"
                                           << "own" << true << "resumed";
    // The token is genuine but was issued for AB12CD34, so it opens no session on this panel.
    QTest::newRow("token of another panel") << "OTHER001"
                                            << "own" << false << "accessDenied";
    QTest::newRow("made-up token") << "AB12CD34"
                                   << "made up" << false << "accessDenied";
    QTest::newRow("no token") << "AB12CD34"
                              << "none" << false << "accessDenied";
    // The panel id does not exist, so the answer names the panel and not the token.
    QTest::newRow("unknown panel") << "NOPE0000"
                                   << "own" << false << "panelUnknown";
}

void tst_CloudSimPanel::resumeNeedsATokenOfThatPanel()
{
    QFETCH(QString, strPanelId);
    QFETCH(QString, strWhichToken);
    QFETCH(bool, bAfterHello);
    QFETCH(QString, strAnswer);

    // This client stays connected during the test, so the token is used on a second connection
    // while the first is still open.
    CSimClient login;
    const QString strToken = TestScenario::Login(login, m_pServer->Url());
    QVERIFY(!strToken.isEmpty());

    CSimClient client;
    QVERIFY(client.Open(CSimClient::Endpoint(m_pServer->Url(), "/panel")));
    // A resume may open the conversation itself or follow the hello; both rows expect the same
    // answer.
    if (bAfterHello)
    {
        client.Send(CSimClient::Hello());
        QVERIFY(client.WaitForMessages(1));
    }
    QJsonObject resume{{"msg", "resume"}, {"panelId", strPanelId}};
    // "own" sends the issued token and "none" leaves the field out. The made-up one has the right
    // length and valid digits, so it is refused for being unknown and not for its form.
    if (strWhichToken == "own")
        resume.insert("token", strToken);
    else if (strWhichToken == "made up")
        resume.insert("token", QString(32, QLatin1Char('a')));
    // 0 without the hello and 1 with it, for the welcome; the indexes below are relative to it.
    const int iBefore = client.Messages().size();
    client.Send(resume);
    QVERIFY(client.WaitForMessages(iBefore + 1));
    if (strAnswer != "resumed")
    {
        QCOMPARE(client.Messages().last().value("code").toString(), strAnswer);
        QVERIFY(client.WaitForClosed());
        return;
    }
    QCOMPARE(client.Messages().last(), Json(R"({"msg":"resumed"})"));
    // A resumed session takes commands; no pass comes unasked.
    client.Send(Command(1, "output", {{"output", 1}, {"value", 1}}));
    // One resumed, one ack and five data messages. The ack is at iBefore + 1 and the pass starts
    // at iBefore + 2, which puts its output message at iBefore + 5.
    QVERIFY(client.WaitForMessages(iBefore + 7));
    QCOMPARE(client.Messages().at(iBefore + 1), Json(R"({"msg":"ack","id":1})"));
    QCOMPARE(Item(Data(client.Messages().at(iBefore + 5)), 1).value("S").toString(), QString("On"));
}

void tst_CloudSimPanel::unknownDataIsRefused_data()
{
    QTest::addColumn<QString>("strPath");
    QTest::addColumn<bool>("bLoggedIn");
    QTest::addColumn<QString>("strFrame"); // "<binary>" sends a binary frame

    QTest::newRow("not JSON") << "/panel" << false << "hello?";
    QTest::newRow("JSON array") << "/panel" << false << "[{\"msg\":\"hello\"}]";
    QTest::newRow("no msg") << "/panel" << false << "{\"appUser\":\"x\"}";
    QTest::newRow("msg not a string") << "/panel" << false << "{\"msg\":1}";
    QTest::newRow("login before hello")
        << "/panel" << false << "{\"msg\":\"login\",\"panelId\":\"AB12CD34\"}";
    QTest::newRow("command before login")
        << "/panel" << false << "{\"msg\":\"command\",\"id\":1,\"command\":\"log\"}";
    QTest::newRow("binary frame") << "/panel" << false << "<binary>";
    QTest::newRow("hello after login") << "/panel" << true << "{\"msg\":\"hello\"}";
    // Unlike a command with bad arguments, which gets a nak and keeps the connection, one without
    // an id ends the session.
    QTest::newRow("command without id") << "/panel" << true << "{\"msg\":\"command\",\"command\":\"log\"}";
    // The WebSocket connection itself opens on an unknown path; the refusal comes as an error
    // message and a close.
    QTest::newRow("unknown endpoint") << "/nowhere" << false << "{\"msg\":\"hello\"}";
}

void tst_CloudSimPanel::unknownDataIsRefused()
{
    QFETCH(QString, strPath);
    QFETCH(bool, bLoggedIn);
    QFETCH(QString, strFrame);

    CSimClient client;
    // Login() opens the connection to the panel endpoint itself, so strPath is not read in these
    // rows.
    if (bLoggedIn)
        QVERIFY(!TestScenario::Login(client, m_pServer->Url()).isEmpty());
    else
        QVERIFY(client.Open(CSimClient::Endpoint(m_pServer->Url(), strPath)));
    if (strFrame == "<binary>")
        client.SendBinary(QByteArray("\x01\x02", 2));
    else
        client.SendText(strFrame);
    QVERIFY(client.WaitForClosed());
    // last() on an empty list is undefined, so this check has to come first.
    QVERIFY(!client.Messages().isEmpty());
    QCOMPARE(client.Messages().last().value("msg").toString(), QString("error"));
    QCOMPARE(client.Messages().last().value("code").toString(), QString("unknownData"));
}

void tst_CloudSimPanel::sizeLimitIsOneMebibyte_data()
{
    QTest::addColumn<int>("iBytes");
    QTest::addColumn<bool>("bNonAscii"); // counts UTF-8 bytes, not characters
    QTest::addColumn<bool>("bAccepted");

    // The client sends in frames of 512 KiB: these are about the count of a whole message. A single
    // frame over the bound is refused by its header (tst_cloudsim_limits).
    QTest::newRow("exactly 1 MiB") << 1048576 << false << true;
    QTest::newRow("1 MiB and a byte") << 1048577 << false << false;
    // About half as many characters as bytes: a server that counted characters would see some
    // 524,000 and accept it.
    QTest::newRow("1 MiB and a byte, two-byte characters") << 1048577 << true << false;
}

void tst_CloudSimPanel::sizeLimitIsOneMebibyte()
{
    QFETCH(int, iBytes);
    QFETCH(bool, bNonAscii);
    QFETCH(bool, bAccepted);

    // A hello padded to the size: the padding is ignored by the server, the size is not.
    QJsonObject hello = CSimClient::Hello();
    // The empty pad goes in before measuring, so the base size already contains its key, quotes
    // and comma, and the rest is pure padding.
    hello.insert("pad", QString());
    const int iBase = QJsonDocument(hello).toJson(QJsonDocument::Compact).size();
    const int iPad = iBytes - iBase;
    // U+00E9 takes two bytes in UTF-8, and an odd remainder is filled with one 'x'. With a base of
    // 100 bytes, 1048577 leaves 1048477: 524238 two-byte characters plus one 'x'.
    QString strPad = bNonAscii ? QString(iPad / 2, QChar(0x00e9)) + QString(iPad % 2, QLatin1Char('x'))
                               : QString(iPad, QLatin1Char('x'));
    hello.insert("pad", strPad);
    const QByteArray frame = QJsonDocument(hello).toJson(QJsonDocument::Compact);
    // Guards the arithmetic above: if the JSON writer escaped the characters, the row would test
    // another size than it claims.
    QCOMPARE(frame.size(), iBytes);

    CSimClient client;
    QVERIFY(client.Open(CSimClient::Endpoint(m_pServer->Url(), "/panel")));
    client.SendText(QString::fromUtf8(frame));
    QVERIFY(client.WaitForMessages(1, 10000));
    // An oversized hello gets the error as its very first message, so it was not processed as a
    // hello.
    QCOMPARE(client.Messages().at(0).value("msg").toString(),
             bAccepted ? QString("welcome") : QString("error"));
    if (!bAccepted)
    {
        QCOMPARE(client.Messages().at(0).value("code").toString(), QString("unknownData"));
        QVERIFY(client.WaitForClosed());
    }
}

void tst_CloudSimPanel::silentConnectionIsClosed()
{
    CCloudServer server;
    // A short timeout on a server of its own keeps the test quick and leaves the timing of the
    // other tests alone.
    server.SetIdleTimeoutMs(50);
    QVERIFY(server.LoadScenario(TestScenario::Json()));
    QVERIFY(server.Listen());
    CSimClient silent;
    QVERIFY(silent.Open(CSimClient::Endpoint(server.Url(), "/events")));
    QVERIFY(silent.WaitForClosed());
    // An idle connection is closed without a word, unlike a refused one, which is told the reason
    // first.
    QVERIFY(silent.Messages().isEmpty());
}

void tst_CloudSimPanel::listenRefusesUnsafeSetups_data()
{
    QTest::addColumn<QString>("strAddress");
    QTest::addColumn<QString>("strCert");
    QTest::addColumn<QString>("strKey");
    // A part of the message that names the cause: a keyword or the path of the file at fault. The
    // rest of the wording is free to change.
    QTest::addColumn<QString>("strErrorPart");

    QTest::newRow("plain ws on any address") << "0.0.0.0"
                                             << ""
                                             << ""
                                             << "loopback";
    QTest::newRow("certificate without key") << "127.0.0.1" << CORVANE_TEST_SERVER_CERT << ""
                                             << "key";
    QTest::newRow("missing certificate file")
        << "127.0.0.1"
        << "/nonexistent/server.pem" << CORVANE_TEST_SERVER_KEY << "/nonexistent/server.pem";
    // The file exists and can be read but holds no private key; the message must point to the key
    // file, not to the certificate.
    QTest::newRow("key file is a certificate")
        << "127.0.0.1" << CORVANE_TEST_SERVER_CERT << CORVANE_TEST_CA << CORVANE_TEST_CA;
    // Else it would listen and then fail every TLS handshake, which clients see as a hang.
    QTest::newRow("key of another certificate")
        << "127.0.0.1" << CORVANE_TEST_SERVER_CERT << CORVANE_TEST_OTHER_SERVER_KEY << "does not belong";
}

void tst_CloudSimPanel::listenRefusesUnsafeSetups()
{
    QFETCH(QString, strAddress);
    QFETCH(QString, strCert);
    QFETCH(QString, strKey);
    QFETCH(QString, strErrorPart);

    CCloudServer server;
    QString strError;
    QVERIFY(!server.Listen(QHostAddress(strAddress), 0, strCert, strKey, &strError));
    QVERIFY2(strError.contains(strErrorPart), qPrintable(strError));
    // A refused Listen() leaves nothing half open: no listener and no URL that a caller could pass
    // on.
    QVERIFY(!server.IsListening());
    QVERIFY(server.Url().isEmpty());
}

// Runs on a QCoreApplication, which gives the sockets their event loop without needing a display.
// The moc output is included after it because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_GUILESS_MAIN(tst_CloudSimPanel)
#include "tst_cloudsim_panel.moc"
