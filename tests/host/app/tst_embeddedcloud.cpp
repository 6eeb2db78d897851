// The cloud nolvek-host brings along: it serves TLS with a certificate that a client trusting only
// the run's own authority verifies for the loopback names, its server key is private to its owner,
// and nothing of it is left once it stopped.

#include "DemoCertificates.h"
#include "EmbeddedCloud.h"

#include <QFileInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtTest>

using NolvekHost::CDemoCertificates;
using NolvekHost::CEmbeddedCloud;

namespace
{

// The smallest scenario used here that loads: one panel, T1, with both of its codes. Any other
// panel ID is unknown to the cloud.
const QByteArray kScenario = R"({"panels": [{"panelId": "T1", "appPassword": "a", "userCode": "1"}]})";

} // namespace

class tst_EmbeddedCloud : public QObject
{
    Q_OBJECT

private slots:
    void certificatesAreMadeForTheLoopback()
    {
        CDemoCertificates certificates;
        QString strError;
        QVERIFY2(certificates.Make(strError), qPrintable(strError));
        const QFileInfo key(certificates.ServerKeyFile());
        // Masks out the read and write bits of group and others and expects none of them to
        // remain; the owner's own bits are not compared.
        QCOMPARE(key.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // The folder counts too: other users may neither list it nor enter it.
        QCOMPARE(QFileInfo(key.path()).permissions() & (QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());

        const QList<QSslCertificate> listCa = QSslCertificate::fromPath(certificates.CaFile());
        const QList<QSslCertificate> listServer = QSslCertificate::fromPath(certificates.ServerCertFile());
        QCOMPARE(listCa.size(), 1);
        QCOMPARE(listServer.size(), 1);
        for (const QString& strName : {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")})
        {
            // The name is checked along with the chain, so a certificate that did not cover
            // strName would add a host name mismatch, which the loop below does not accept.
            const QList<QSslError> listErrors = QSslCertificate::verify(listServer, strName);
            // Verified against the system roots the chain is untrusted, and only that.
            for (const QSslError& error : listErrors)
                QVERIFY2(error.error() == QSslError::UnableToGetLocalIssuerCertificate ||
                             error.error() == QSslError::UnableToVerifyFirstCertificate,
                         qPrintable(error.errorString()));
        }
        // Two runs share nothing.
        CDemoCertificates other;
        QVERIFY(other.Make(strError));
        // Compares the authorities themselves: a second object must make its own and not reuse the
        // first one's.
        QVERIFY(QSslCertificate::fromPath(other.CaFile()) != listCa);
    }

    void servesTlsThatTheRunsAuthorityVerifies_data()
    {
        QTest::addColumn<QString>("peerName");
        QTest::newRow("localhost") << "localhost";
        QTest::newRow("127.0.0.1") << "127.0.0.1";
    }
    void servesTlsThatTheRunsAuthorityVerifies()
    {
        QFETCH(QString, peerName);
        CEmbeddedCloud cloud;
        QString strError;
        QVERIFY2(cloud.Start(kScenario, strError), qPrintable(strError));
        QCOMPARE(cloud.Url().scheme(), QStringLiteral("wss"));
        QCOMPARE(cloud.ExecuteControlLine(QStringLiteral("health T1 busy")), QStringLiteral("ok"));
        QVERIFY(
            cloud.ExecuteControlLine(QStringLiteral("health T9 busy")).startsWith(QLatin1String("error")));

        QSslSocket socket;
        QSslConfiguration configuration = socket.sslConfiguration();
        // Replaces the default authorities instead of adding to them, so a successful handshake
        // proves that this run's authority alone is enough.
        configuration.setCaCertificates(QSslCertificate::fromPath(cloud.CaFile()));
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket.setSslConfiguration(configuration);
        // Set up before connecting, so that the signal cannot be missed.
        QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
        // Both rows connect to the same address; peerName is just the name the certificate is
        // checked against, so the localhost row needs no name resolution.
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(cloud.Url().port()),
                                      peerName);
        // Waits for either outcome, so a failed verification ends the wait at once and its reasons
        // are reported below instead of a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(encrypted.count() == 1 || !socket.sslHandshakeErrors().isEmpty(), 10000);
        QStringList listErrors;
        for (const QSslError& error : socket.sslHandshakeErrors())
            listErrors << error.errorString();
        QVERIFY2(listErrors.isEmpty(), qPrintable(listErrors.join(QStringLiteral("; "))));
        QCOMPARE(encrypted.count(), 1);
        socket.abort();

        // Noted while the cloud is still running, because the check after Stop needs the path.
        const QString strFolder = QFileInfo(cloud.CaFile()).path();
        cloud.Stop();
        QVERIFY(cloud.Url().isEmpty());
        QVERIFY(!QFileInfo::exists(strFolder));
    }

    void refusesAScenarioThatDoesNotLoad()
    {
        CEmbeddedCloud cloud;
        QString strError;
        // Valid JSON, but the panel lacks the password and the user code that kScenario has, so it
        // is the content that gets refused and not the syntax.
        QVERIFY(!cloud.Start(R"({"panels": [{"panelId": "T1"}]})", strError));
        QVERIFY2(strError.startsWith(QLatin1String("the embedded cloud's scenario does not load: ")),
                 qPrintable(strError));
        // After a failed start the object looks as if it had never been started: no address and no
        // authority file.
        QVERIFY(cloud.Url().isEmpty());
        QVERIFY(cloud.CaFile().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_EmbeddedCloud)
#include "tst_embeddedcloud.moc"
