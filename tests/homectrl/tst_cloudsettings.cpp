// Which endpoints the client accepts, and how it reads its settings from the environment.

#include <homectrl/CloudSettings.h>

#include "TestHome.h"

#include <TestCertificates.h>

#include <QFile>
#include <QtTest>

using HomeCtrl::CCloudSettings;

class tst_CloudSettings : public QObject
{
    Q_OBJECT

private slots:
    void endpoint_data();
    void endpoint();
    void timings_data();
    void timings();
    void caFileWithoutCertificate();
    void caFileReadOncePerSetting();
};

void tst_CloudSettings::endpoint_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("wss to a remote host") << "wss://cloud.example:7443"
                                          << "wss://cloud.example:7443/panel";
    QTest::newRow("wss with a base path and slash") << "wss://cloud.example/api/"
                                                    << "wss://cloud.example/api/panel";
    QTest::newRow("query and fragment dropped") << "wss://cloud.example/a?x=1#f"
                                                << "wss://cloud.example/a/panel";
    QTest::newRow("ws to 127.0.0.1") << "ws://127.0.0.1:8080"
                                     << "ws://127.0.0.1:8080/panel";
    QTest::newRow("ws to another 127/8 address") << "ws://127.4.5.6:1"
                                                 << "ws://127.4.5.6:1/panel";
    QTest::newRow("ws to localhost") << "ws://LocalHost:9"
                                     << "ws://localhost:9/panel";
    QTest::newRow("ws to ::1") << "ws://[::1]:9"
                               << "ws://[::1]:9/panel";
    QTest::newRow("ws to a remote host") << "ws://cloud.example:7443"
                                         << "";
    QTest::newRow("ws to a private address") << "ws://10.0.0.1:7443"
                                             << "";
    QTest::newRow("ws to a name that starts like localhost") << "ws://localhost.example.com"
                                                             << "";
    QTest::newRow("ws to 128.0.0.1") << "ws://128.0.0.1"
                                     << "";
    QTest::newRow("http") << "http://127.0.0.1:80"
                          << "";
    QTest::newRow("no scheme") << "cloud.example:7443"
                               << "";
    QTest::newRow("no host") << "wss://"
                             << "";
    QTest::newRow("user info") << "wss://user:secret@cloud.example"
                               << "";
    QTest::newRow("unset") << ""
                           << "";
}

void tst_CloudSettings::endpoint()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);

    CCloudSettings settings;
    settings.strBaseUrl = base;
    QUrl url;
    const bool bAccepted = settings.EndpointFor(QStringLiteral("/panel"), &url);
    QCOMPARE(bAccepted, !expected.isEmpty());
    if (bAccepted)
        QCOMPARE(url.toString(), expected);
}

void tst_CloudSettings::timings_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("given") << QByteArray("250") << 250;
    QTest::newRow("unset") << QByteArray() << -1;
    QTest::newRow("zero") << QByteArray("0") << -1;
    QTest::newRow("negative") << QByteArray("-5") << -1;
    QTest::newRow("not a number") << QByteArray("soon") << -1;
}

void tst_CloudSettings::timings()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);

    for (const char* pszName : {"CORVANE_CLOUD_TIMEOUT_MS", "CORVANE_CLOUD_HEARTBEAT_MS"})
    {
        if (value.isNull())
            qunsetenv(pszName);
        else
            qputenv(pszName, value);
    }
    const CCloudSettings settings = CCloudSettings::FromEnvironment();
    qunsetenv("CORVANE_CLOUD_TIMEOUT_MS");
    qunsetenv("CORVANE_CLOUD_HEARTBEAT_MS");

    QCOMPARE(settings.iStepTimeoutMs, expected < 0 ? CCloudSettings::kDefaultStepTimeoutMs : expected);
    QCOMPARE(settings.iHeartbeatMs, expected < 0 ? CCloudSettings::kDefaultHeartbeatMs : expected);
}

void tst_CloudSettings::caFileWithoutCertificate()
{
    CTestHome home;
    QVERIFY(home.IsValid());
    QFile file(home.FilePath(QStringLiteral("not-a-ca.pem")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is no certificate\n");
    file.close();

    CCloudSettings settings;
    QSslConfiguration configuration;
    settings.strCaFile = file.fileName();
    QVERIFY(!settings.MakeSslConfiguration(&configuration));
    settings.strCaFile = home.FilePath(QStringLiteral("missing.pem"));
    QVERIFY(!settings.MakeSslConfiguration(&configuration));

    // Without a CA file the system roots stay and the peer is always verified.
    settings.strCaFile.clear();
    QVERIFY(settings.MakeSslConfiguration(&configuration));
    QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
}

void tst_CloudSettings::caFileReadOncePerSetting()
{
    CTestHome home;
    QVERIFY(home.IsValid());
    const QString strCa = home.FilePath(QStringLiteral("ca.pem"));
    const QString strOtherCa = home.FilePath(QStringLiteral("other-ca.pem"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_TEST_CA), strCa));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_TEST_OTHER_CA), strOtherCa));
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(strCa);
    const QList<QSslCertificate> otherCa = QSslCertificate::fromPath(strOtherCa);
    QVERIFY(!ca.isEmpty() && !otherCa.isEmpty() && ca != otherCa);

    CCloudSettings settings;
    settings.strCaFile = strCa;
    QSslConfiguration configuration;
    QVERIFY(settings.MakeSslConfiguration(&configuration));
    QCOMPARE(configuration.caCertificates(), ca);

    // The file is not read again while the setting stays: with its contents gone, every further
    // connection still gets the configuration built from it.
    QFile file(strCa);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    for (int i = 0; i < 3; ++i)
    {
        QSslConfiguration again;
        QVERIFY(settings.MakeSslConfiguration(&again));
        QCOMPARE(again.caCertificates(), ca);
        QCOMPARE(again.peerVerifyMode(), QSslSocket::VerifyPeer);
    }

    // A changed setting takes effect at the next connection.
    settings.strCaFile = strOtherCa;
    QVERIFY(settings.MakeSslConfiguration(&configuration));
    QCOMPARE(configuration.caCertificates(), otherCa);
    // Back to the first name: read anew, and now refused (it is empty).
    settings.strCaFile = strCa;
    QVERIFY(!settings.MakeSslConfiguration(&configuration));
}

QTEST_GUILESS_MAIN(tst_CloudSettings)
#include "tst_cloudsettings.moc"
