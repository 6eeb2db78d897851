#include "CloudSettings.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QSslCertificate>

namespace HomeCtrl
{

namespace
{

int PositiveOr(const char* pszName, int iDefault)
{
    bool bOk = false;
    const int iValue = qEnvironmentVariableIntValue(pszName, &bOk);
    return bOk && iValue > 0 ? iValue : iDefault;
}

bool IsLoopbackHost(const QString& strHost)
{
    if (strHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(strHost) && address.isLoopback();
}

// The last TLS configuration built, for the CA setting it was built from. Shared by every client
// in the process: 256 panels reconnecting every few minutes must not read and parse the CA file
// at each connection. Clients may live on different threads, hence the lock.
struct CTlsCache
{
    QMutex mutex;
    bool bBuilt = false;
    QString strCaFile;
    QSslConfiguration configuration;
};

CTlsCache& TlsCache()
{
    static CTlsCache cache;
    return cache;
}

} // namespace

CCloudSettings CCloudSettings::FromEnvironment()
{
    CCloudSettings settings;
    settings.strBaseUrl = qEnvironmentVariable("CORVANE_CLOUD_URL").trimmed();
    settings.strCaFile = qEnvironmentVariable("CORVANE_CLOUD_CA");
    settings.iStepTimeoutMs = PositiveOr("CORVANE_CLOUD_TIMEOUT_MS", kDefaultStepTimeoutMs);
    settings.iHeartbeatMs = PositiveOr("CORVANE_CLOUD_HEARTBEAT_MS", kDefaultHeartbeatMs);
    return settings;
}

bool CCloudSettings::EndpointFor(const QString& strPath, QUrl* pUrl) const
{
    if (strBaseUrl.isEmpty())
        return false;
    QUrl url(strBaseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString strScheme = url.scheme();
    if (strScheme == QLatin1String("ws"))
    {
        if (!IsLoopbackHost(url.host()))
            return false;
    }
    else if (strScheme != QLatin1String("wss"))
    {
        return false;
    }

    QString strBasePath = url.path();
    while (strBasePath.endsWith(QLatin1Char('/')))
        strBasePath.chop(1);
    url.setPath(strBasePath + strPath);
    url.setQuery(QString());
    url.setFragment(QString());
    *pUrl = url;
    return true;
}

bool CCloudSettings::MakeSslConfiguration(QSslConfiguration* pConfiguration) const
{
    CTlsCache& cache = TlsCache();
    QMutexLocker lock(&cache.mutex);
    if (cache.bBuilt && cache.strCaFile == strCaFile)
    {
        *pConfiguration = cache.configuration;
        return true;
    }

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    if (!strCaFile.isEmpty())
    {
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(strCaFile, QSsl::Pem);
        if (certificates.isEmpty())
            return false;
        // Replacing the list also stops Qt from loading system roots on demand.
        configuration.setCaCertificates(certificates);
    }
    // Only a configuration that works is kept: a file that fails is read again at the next
    // connection, so that fixing it takes effect without a restart.
    cache.bBuilt = true;
    cache.strCaFile = strCaFile;
    cache.configuration = configuration;
    *pConfiguration = configuration;
    return true;
}

} // namespace HomeCtrl
