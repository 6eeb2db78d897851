// Loading scenarios: what a malformed one is told, and that a refused one changes nothing.

#include "SimClient.h"
#include "TestScenario.h"

#include <TestHome.h>
#include <cloudsim/CloudServer.h>

#include <QFile>
#include <QTest>

using CloudSim::CCloudServer;

// Feeds scenarios to a CCloudServer held in the test itself, with no simulator process. The table
// slot pairs each broken JSON text with a piece of the error it must cause, and the slot of the
// same name checks one pair per run on a fresh server. The other two slots cover what a table row
// can't: that a server already listening keeps its first scenario after a refusal, and that errors
// from a file carry its path.
class tst_CloudSimScenario : public QObject
{
    Q_OBJECT

private slots:
    void malformedScenarioIsRefused_data();
    void malformedScenarioIsRefused();
    void refusedScenarioKeepsTheOldOne();
    void scenarioFile();
};

void tst_CloudSimScenario::malformedScenarioIsRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("strErrorPart");

    // The members of a valid panel, without braces, so that a row can add to them. What is passed
    // to panel() must start with its own comma: ,"health":"sleepy" gives
    // {"panels":[{"panelId":"P1","appPassword":"pw","userCode":"1","health":"sleepy"}]}, in which
    // the added part is the only fault.
    const QByteArray ok = R"("panelId":"P1","appPassword":"pw","userCode":"1")";
    auto panel = [&](const QByteArray& extra) { return R"({"panels":[{)" + ok + extra + "}]}"; };

    QTest::newRow("not JSON") << QByteArray("{\"panels\": [") << "not valid JSON";
    QTest::newRow("top level is an array") << QByteArray("[]") << "must be a JSON object";
    // The key is "panel", one letter short, so the text is valid JSON with an object on top and
    // fails only for want of "panels".
    QTest::newRow("no panels") << QByteArray(R"({"panel":[]})") << "\"panels\" array";
    QTest::newRow("panel is a string")
        << QByteArray(R"({"panels":["P1"]})") << "panels[0]: must be an object";
    QTest::newRow("missing panelId") << QByteArray(R"({"panels":[{"appPassword":"pw","userCode":"1"}]})")
                                     << "panels[0]: \"panelId\" must be a string";
    QTest::newRow("empty panelId") << QByteArray(
                                          R"({"panels":[{"panelId":"","appPassword":"pw","userCode":"1"}]})")
                                   << "\"panelId\" must be a non-empty";
    QTest::newRow("user code is a number")
        << QByteArray(R"({"panels":[{"panelId":"P1","appPassword":"pw","userCode":1}]})")
        << "\"userCode\" must be a string";
    QTest::newRow("unknown health") << panel(R"(,"health":"sleepy")") << "\"health\" must be one of";
    // The 17th of May 2031 is a real day, so only the way it is written can be refused.
    QTest::newRow("bad expiry date") << panel(R"(,"expires":"17/05/2031")") << "\"expires\" must be a date";
    QTest::newRow("zones not an array") << panel(R"(,"zones":{})") << "\"zones\" must be an array";
    QTest::newRow("zone without number")
        << panel(R"(,"zones":[{"name":"Hall"}])") << "panels[0].zones[0]: \"number\" must be a whole number";
    // 1.5 passes as a JSON number, so a check of the type alone would let it through.
    QTest::newRow("zone number not whole")
        << panel(R"(,"zones":[{"number":1.5,"name":"Hall"}])") << "panels[0].zones[0]: \"number\"";
    // 256 is the first value past the upper end, and the expected text pins both ends of the
    // range.
    QTest::newRow("area number 256") << panel(R"(,"areas":[{"number":256,"name":"A"}])")
                                     << "panels[0].areas[0]: \"number\" must be a whole number from 0 to 255";
    // The error blames the second use: index 1 in the path counts from zero, while "number 1" is
    // the output's own number.
    QTest::newRow("duplicate output number")
        << panel(R"(,"outputs":[{"number":1,"name":"A"},{"number":1,"name":"B"}])")
        << "panels[0].outputs[1]: number 1 is used twice";
    QTest::newRow("unknown zone state") << panel(R"(,"zones":[{"number":1,"name":"A","state":"Broken"}])")
                                        << "\"state\" must be one of Normal, Omitted, Alarm";
    QTest::newRow("event with unknown source")
        << panel(R"(,"events":[{"afterMs":1,"source":"door","e":"Open"}])")
        << "panels[0].events[0]: \"source\" must be one of";
    QTest::newRow("input event without number")
        << panel(R"(,"events":[{"afterMs":1,"source":"input","e":"Alarm"}])")
        << "panels[0].events[0]: \"number\"";
    QTest::newRow("event with negative delay")
        << panel(R"(,"events":[{"afterMs":-5,"source":"keypad","e":"Panic"}])") << "\"afterMs\"";
    // Both panels are complete and valid on their own; only the comparison between them can refuse
    // the scenario.
    QTest::newRow("duplicate panel ID")
        << QByteArray(R"({"panels":[{)" + ok + "},{" + ok + "}]}") << "panels[1]: panel ID P1 is used twice";
}

void tst_CloudSimScenario::malformedScenarioIsRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, strErrorPart);
    CCloudServer server;
    QString strError;
    // Two ways to fail: a scenario that is accepted stops here, and one refused for another reason
    // stops at the next check, which prints the whole message. Rows hold only a part of it, so the
    // wording around that part is free to change.
    QVERIFY(!server.LoadScenario(json, &strError));
    QVERIFY2(strError.contains(strErrorPart), qPrintable(strError));
}

void tst_CloudSimScenario::refusedScenarioKeepsTheOldOne()
{
    CCloudServer server;
    QVERIFY(server.LoadScenario(TestScenario::Json()));
    QVERIFY(server.Listen());
    // This panel has neither "appPassword" nor "userCode", so it is refused after its ID could
    // already have been read. That makes it a good probe for a half-applied load.
    QVERIFY(!server.LoadScenario(R"({"panels":[{"panelId":"NEW00001"}]})"));

    CSimClient client;
    // Two sides of the same promise: the login shows that the first scenario's panel is still
    // served, and the control line shows that the refused panel was not added beside it.
    QVERIFY(!TestScenario::Login(client, server.Url()).isEmpty());
    QCOMPARE(server.ExecuteControlLine("health NEW00001 ok"), QString("error unknown panel NEW00001"));
}

void tst_CloudSimScenario::scenarioFile()
{
    CTestHome home;
    const QString strPath = home.FilePath("scenario.json");
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"panels":[{"panelId":"P1","appPassword":"pw","userCode":"1","health":"sleepy"}]})");
    // Writes are buffered; closing puts them on disk before the server opens the same path.
    file.close();

    CCloudServer server;
    QString strError;
    QVERIFY(!server.LoadScenarioFile(strPath, &strError));
    // The file is named, so an operator with several scenarios knows which one to fix.
    QVERIFY2(strError.startsWith(strPath + ": panels[0]: \"health\""), qPrintable(strError));
    // strError still holds the first error, but that one names scenario.json, so finding
    // missing.json in it proves that this call wrote its own.
    QVERIFY(!server.LoadScenarioFile(home.FilePath("missing.json"), &strError));
    QVERIFY2(strError.contains("missing.json"), qPrintable(strError));
}

QTEST_GUILESS_MAIN(tst_CloudSimScenario)
#include "tst_cloudsim_scenario.moc"
