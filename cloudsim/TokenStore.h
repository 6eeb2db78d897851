#pragma once
// CTokenStore holds the session tokens that logins hand out and that resumes and event streams
// present. A panel's latest login keeps its token for as long as the store lives; a token that a
// newer login of the same panel superseded stays valid for a grace period only (so an app that is
// still using it can finish what it does), and at most kMaxSupersededPerPanel of them are kept.
// The table therefore holds a bounded number of tokens per panel however often apps reconnect.
//
//   CTokenStore tokens;
//   const QString strToken = tokens.Issue("AB12CD34", "Tester");
//   QString strAppUser;
//   if (tokens.Check("AB12CD34", strToken, &strAppUser)) ...
//
// Thread rules: not thread-safe; the cloud state uses it on its own thread.

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>

namespace CloudSim
{

class CTokenStore
{
public:
    static constexpr qint64 kDefaultGraceMs = 10 * 60 * 1000;
    static constexpr int kMaxSupersededPerPanel = 8;

    // Milliseconds on a steady clock; tests hand in their own to move time without waiting.
    using Clock = std::function<qint64()>;
    explicit CTokenStore(Clock clock = {});

    // How long a token stays valid after a newer login of its panel. Applies to tokens
    // superseded from now on.
    void SetGraceMs(qint64 iMs) { m_iGraceMs = iMs; }
    qint64 GraceMs() const { return m_iGraceMs; }

    // A fresh 32-hex-digit token, valid for that panel only; it supersedes the panel's previous one.
    QString Issue(const QString& strPanelId, const QString& strAppUser);
    bool Check(const QString& strPanelId, const QString& strToken, QString* pAppUser = nullptr);
    // Forgets every token, as a cloud that restarts loses its sessions.
    void Clear() { m_panels.clear(); }
    // Tokens held for all panels, expired ones that were not yet swept included.
    int Size() const;

private:
    struct SToken
    {
        QString strToken;
        QString strAppUser;
        qint64 iExpiresAtMs = 0; // superseded tokens only
    };
    struct SPanelTokens
    {
        SToken latest;
        std::deque<SToken> superseded; // oldest first
    };

    void SweepExpired(SPanelTokens& panel, qint64 iNowMs) const;

    Clock m_clock;
    qint64 m_iGraceMs = kDefaultGraceMs;
    QHash<QString, SPanelTokens> m_panels;
};

} // namespace CloudSim
