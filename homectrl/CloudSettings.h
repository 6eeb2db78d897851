#pragma once
// CCloudSettings holds the client's settings as the environment gives them when a connection is
// opened: the base URL of the cloud, the CA file that replaces the system roots, the login-step
// timeout and the heartbeat interval. They are read anew for every connection so that an operator
// can repoint a running application without restarting it; the TLS configuration that the CA
// setting yields is built once per change of that setting and shared by every client.
//
// It also decides which endpoints are acceptable: wss:// anywhere, plain ws:// only to a loopback
// host (credentials must never cross a network in clear text).
//
// Thread rules: a value type; FromEnvironment and MakeSslConfiguration may run on any thread (the
// shared TLS configuration is guarded by a lock).

#include <homectrl/HomeControlExport.h>

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

namespace HomeCtrl
{

class HOMECTRL_EXPORT CCloudSettings
{
public:
    static constexpr int kDefaultStepTimeoutMs = 15000;
    static constexpr int kDefaultHeartbeatMs = 30000;

    // CORVANE_CLOUD_URL, CORVANE_CLOUD_CA, CORVANE_CLOUD_TIMEOUT_MS, CORVANE_CLOUD_HEARTBEAT_MS;
    // a timing that is not a positive number falls back to its default.
    static CCloudSettings FromEnvironment();

    // The URL of one connection of the cloud (strPath is "/panel" or "/events"). False when the
    // base URL is missing or malformed, not ws/wss, or ws:// to a host that is not loopback.
    bool EndpointFor(const QString& strPath, QUrl* pUrl) const;

    // The TLS settings for wss:// connections: peer verification always on; with a CA file, its
    // certificates are the only trusted roots. False when the CA file holds no certificate (a typo
    // in the path must not silently fall back to trusting nobody, or everybody). The file is read
    // when strCaFile differs from the last one that worked, not at every call: new contents under
    // the same name take effect at the next change of the setting or the next start.
    bool MakeSslConfiguration(QSslConfiguration* pConfiguration) const;

    QString strBaseUrl;
    QString strCaFile;
    int iStepTimeoutMs = kDefaultStepTimeoutMs;
    int iHeartbeatMs = kDefaultHeartbeatMs;
};

} // namespace HomeCtrl
