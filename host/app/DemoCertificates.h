#pragma once
// CDemoCertificates makes, when the host starts its embedded panel cloud, a certificate authority
// of its own and a server certificate for the loopback names (localhost, 127.0.0.1) signed by it,
// so that the plug-in talks to the embedded cloud over TLS with full verification, as it does to
// the real cloud, with nothing set up beforehand and nothing shared between two runs.
//
//   CDemoCertificates certificates;
//   QString strError;
//   if (!certificates.Make(strError)) ...report...
//   server.Listen(QHostAddress::LocalHost, 0, certificates.ServerCertFile(), certificates.ServerKeyFile());
//   qputenv("CORVANE_CLOUD_CA", QFile::encodeName(certificates.CaFile()));
//
// The files live in a fresh private folder (mode 0700), removed with the object; the server key is
// written with mode 0600. The authority's own key is never written: once the server certificate
// is signed, nothing can be signed by it again. Keys are EC P-256, the certificates valid from an
// hour ago (clocks differ) for 30 days.
//
// Thread rules: one thread at a time.

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace NolvekHost
{

class CDemoCertificates
{
public:
    CDemoCertificates();
    ~CDemoCertificates();
    CDemoCertificates(const CDemoCertificates&) = delete;
    CDemoCertificates& operator=(const CDemoCertificates&) = delete;

    // False with a one-line reason; the file names are then empty.
    bool Make(QString& strError);

    // PEM files, empty until Make succeeded.
    QString CaFile() const { return m_strCaFile; }
    QString ServerCertFile() const { return m_strServerCertFile; }
    QString ServerKeyFile() const { return m_strServerKeyFile; }

private:
    std::unique_ptr<QTemporaryDir> m_pFolder;
    QString m_strCaFile;
    QString m_strServerCertFile;
    QString m_strServerKeyFile;
};

} // namespace NolvekHost
