#include "TokenStore.h"

#include <QRandomGenerator>

#include <chrono>

namespace CloudSim
{

namespace
{
// Compares without an early exit, so the time taken does not tell how much of a token matched.
bool TokenEquals(const QString& strA, const QString& strB)
{
    if (strA.size() != strB.size())
        return false;
    ushort uDiff = 0;
    for (int i = 0; i < strA.size(); ++i)
        uDiff |= strA[i].unicode() ^ strB[i].unicode();
    return uDiff == 0;
}
} // namespace

CTokenStore::CTokenStore(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = []()
        {
            return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
        };
}

QString CTokenStore::Issue(const QString& strPanelId, const QString& strAppUser)
{
    quint32 auWords[4];
    QRandomGenerator::system()->fillRange(auWords);
    QString strToken;
    for (quint32 uWord : auWords)
        strToken += QStringLiteral("%1").arg(uWord, 8, 16, QLatin1Char('0'));

    const qint64 iNowMs = m_clock();
    SPanelTokens& panel = m_panels[strPanelId];
    if (!panel.latest.strToken.isEmpty())
    {
        panel.latest.iExpiresAtMs = iNowMs + m_iGraceMs;
        panel.superseded.push_back(std::move(panel.latest));
    }
    SweepExpired(panel, iNowMs);
    while (panel.superseded.size() > static_cast<size_t>(kMaxSupersededPerPanel))
        panel.superseded.pop_front();
    panel.latest = {strToken, strAppUser, 0};
    return strToken;
}

bool CTokenStore::Check(const QString& strPanelId, const QString& strToken, QString* pAppUser)
{
    if (strToken.isEmpty())
        return false;
    const auto it = m_panels.find(strPanelId);
    if (it == m_panels.end())
        return false;
    SPanelTokens& panel = it.value();
    const qint64 iNowMs = m_clock();
    SweepExpired(panel, iNowMs);
    const SToken* pFound = TokenEquals(panel.latest.strToken, strToken) ? &panel.latest : nullptr;
    for (const SToken& token : panel.superseded)
    {
        if (!pFound && token.iExpiresAtMs > iNowMs && TokenEquals(token.strToken, strToken))
            pFound = &token;
    }
    if (!pFound)
        return false;
    if (pAppUser)
        *pAppUser = pFound->strAppUser;
    return true;
}

int CTokenStore::Size() const
{
    int iSize = 0;
    for (const SPanelTokens& panel : m_panels)
        iSize += 1 + static_cast<int>(panel.superseded.size());
    return iSize;
}

void CTokenStore::SweepExpired(SPanelTokens& panel, qint64 iNowMs) const
{
    // Superseded in order, so they expire in order as long as the grace does not shrink; after a
    // shrink a few are swept late, and Check() looks at each one's own expiry anyway.
    while (!panel.superseded.empty() && panel.superseded.front().iExpiresAtMs <= iNowMs)
        panel.superseded.pop_front();
}

} // namespace CloudSim
