#include "logical/messages/PanelEventScanner.h"

#include <array>
#include <cstring>
#include <utility>

namespace CorvaneDevicePlugin
{

namespace
{

constexpr int kMaxNumberLength = 64;
constexpr int kMaxWholeDigits = 9; // below 10^9, so every value fits an int

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The message's bytes, read front to back. Every reader answers false for what the scanner does
// not take, and the scan then ends as Unsure; nothing is ever repaired or guessed.
class CCursor
{
public:
    CCursor(const char* pBegin, const char* pEnd) : m_p(pBegin), m_pEnd(pEnd) {}

    void SkipSpace()
    {
        while (m_p != m_pEnd && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool AtEnd() const { return m_p == m_pEnd; }
    bool At(char c) const { return m_p != m_pEnd && *m_p == c; }

    // A string at '"'. *pText: its bytes between the quotes. *pbPlain: it holds no escape, so
    // those bytes are its text.
    bool String(std::string_view* pText, bool* pbPlain)
    {
        const char* pStart = ++m_p;
        *pbPlain = true;
        while (m_p != m_pEnd)
        {
            const auto u = static_cast<unsigned char>(*m_p);
            if (u == '"')
            {
                *pText = std::string_view(pStart, static_cast<size_t>(m_p - pStart));
                ++m_p;
                return true;
            }
            if (u < 0x20 || u >= 0x80)
                return false;
            ++m_p;
            if (u != '\\')
                continue;
            *pbPlain = false;
            if (m_p == m_pEnd || std::string_view("\"\\/bfnrt").find(*m_p) == std::string_view::npos)
                return false;
            ++m_p;
        }
        return false;
    }

    // A string whose text is read: it must hold no escape.
    bool PlainString(std::string_view* pText)
    {
        bool bPlain = false;
        return String(pText, &bPlain) && bPlain;
    }

    bool Number()
    {
        const char* pStart = m_p;
        if (At('-'))
            ++m_p;
        if (At('0'))
            ++m_p;
        else if (m_p != m_pEnd && *m_p >= '1' && *m_p <= '9')
            SkipDigits();
        else
            return false;
        if (At('.'))
        {
            ++m_p;
            if (m_p == m_pEnd || !IsDigit(*m_p))
                return false;
            SkipDigits();
        }
        // An exponent can overflow, which Qt's parser refuses; left to it.
        return !At('e') && !At('E') && m_p - pStart <= kMaxNumberLength;
    }

    // A whole number of up to kMaxWholeDigits digits, and nothing that would make it another
    // number.
    bool Whole(int* piValue)
    {
        const bool bNegative = At('-');
        if (bNegative)
            ++m_p;
        const char* pDigits = m_p;
        if (At('0'))
            ++m_p;
        else
            SkipDigits();
        const long lDigits = m_p - pDigits;
        if (lDigits == 0 || lDigits > kMaxWholeDigits || At('.') || At('e') || At('E') ||
            (m_p != m_pEnd && IsDigit(*m_p)))
            return false;
        int iValue = 0;
        for (const char* p = pDigits; p != m_p; ++p)
            iValue = iValue * 10 + (*p - '0');
        *piValue = bNegative ? -iValue : iValue;
        return true;
    }

    bool Literal(const char* pszWord, size_t uLength)
    {
        if (static_cast<size_t>(m_pEnd - m_p) < uLength || std::memcmp(m_p, pszWord, uLength) != 0)
            return false;
        m_p += uLength;
        return true;
    }

    // Any value, read for its syntax only.
    bool Skip(int iDepth)
    {
        if (m_p == m_pEnd)
            return false;
        switch (*m_p)
        {
        case '{':
            return Members(iDepth + 1, [this, iDepth](std::string_view) { return Skip(iDepth + 1); });
        case '[':
            return Elements(iDepth + 1, [this, iDepth] { return Skip(iDepth + 1); });
        case '"':
        {
            std::string_view ignored;
            bool bPlain = false;
            return String(&ignored, &bPlain);
        }
        case 't':
            return Literal("true", 4);
        case 'f':
            return Literal("false", 5);
        case 'n':
            return Literal("null", 4);
        default:
            return Number();
        }
    }

    // An object at '{': fnMember(key) for each member, at its value, which it must read.
    template <class FnMember> bool Members(int iDepth, FnMember&& fnMember)
    {
        return Sequence(iDepth, '}',
                        [&]
                        {
                            std::string_view key;
                            // An escaped key may spell one that is read.
                            if (!At('"') || !PlainString(&key))
                                return false;
                            SkipSpace();
                            if (!At(':'))
                                return false;
                            ++m_p;
                            SkipSpace();
                            return fnMember(key);
                        });
    }

    // An array at '[': fnElement() at each element, which it must read.
    template <class FnElement> bool Elements(int iDepth, FnElement&& fnElement)
    {
        return Sequence(iDepth, ']', std::forward<FnElement>(fnElement));
    }

private:
    void SkipDigits()
    {
        while (m_p != m_pEnd && IsDigit(*m_p))
            ++m_p;
    }

    // An object or an array at its opening character: fnOne() at each member or element, which
    // must read it, then ',' or cClose.
    template <class FnOne> bool Sequence(int iDepth, char cClose, FnOne&& fnOne)
    {
        if (iDepth > CPanelEventScanner::kMaxDepth)
            return false;
        ++m_p;
        SkipSpace();
        if (At(cClose))
        {
            ++m_p;
            return true;
        }
        while (true)
        {
            SkipSpace();
            if (!fnOne())
                return false;
            SkipSpace();
            if (At(cClose))
            {
                ++m_p;
                return true;
            }
            if (!At(','))
                return false;
            ++m_p;
        }
    }

    const char* m_p;
    const char* m_pEnd;
};

// A member of one object that is read: given twice, it is refused.
class COnce
{
public:
    bool First()
    {
        if (m_bSeen)
            return false;
        m_bSeen = true;
        return true;
    }

private:
    bool m_bSeen = false;
};

// A string member that is read: its text, or empty when it is another kind of value.
bool TextOrEmpty(CCursor& cursor, int iDepth, std::string_view* pText)
{
    *pText = std::string_view();
    return cursor.At('"') ? cursor.PlainString(pText) : cursor.Skip(iDepth);
}

struct CSource
{
    COnce once;
    bool bUsable = false; // present and not null
    std::string_view e;
    int iZoneNo = 0;
};

// "r": "" reads as zone 0, as a failed conversion does; text other than up to nine digits is
// left to Qt, whose conversion takes signs and spaces.
bool ZoneNumber(std::string_view text, int* piZoneNo)
{
    if (text.size() > static_cast<size_t>(kMaxWholeDigits))
        return false;
    int iValue = 0;
    for (const char c : text)
    {
        if (!IsDigit(c))
            return false;
        iValue = iValue * 10 + (c - '0');
    }
    *piZoneNo = iValue;
    return true;
}

// A source's value: an object gives "e" and "r"; any other value but null is a usable source
// without them.
bool Source(CCursor& cursor, int iDepth, CSource* pSource)
{
    if (!pSource->once.First())
        return false;
    if (cursor.At('n'))
        return cursor.Literal("null", 4);
    pSource->bUsable = true;
    if (!cursor.At('{'))
        return cursor.Skip(iDepth);
    COnce onceE, onceR;
    return cursor.Members(iDepth + 1,
                          [&](std::string_view key)
                          {
                              if (key == "e")
                                  return onceE.First() && TextOrEmpty(cursor, iDepth + 1, &pSource->e);
                              if (key != "r")
                                  return cursor.Skip(iDepth + 1);
                              if (!onceR.First())
                                  return false;
                              std::string_view r;
                              if (!cursor.At('"'))
                                  return cursor.Skip(iDepth + 1);
                              return cursor.PlainString(&r) && ZoneNumber(r, &pSource->iZoneNo);
                          });
}

int SourceIndex(std::string_view key)
{
    for (int i = 0; i < CPanelEventScanner::kSourceCount; ++i)
        if (key == CPanelEventScanner::kSources[i])
            return i;
    return -1;
}

// One element of "detail"; an object with a usable source is added to the result.
bool Item(CCursor& cursor, int iDepth, CPanelEventScanner::SResult* pResult)
{
    if (!cursor.At('{'))
        return cursor.Skip(iDepth);
    std::array<CSource, CPanelEventScanner::kSourceCount> sources;
    COnce onceT, onceDt;
    CPanelEventScanner::SItem item;
    const bool bRead =
        cursor.Members(iDepth + 1,
                       [&](std::string_view key)
                       {
                           if (key == "t")
                               return onceT.First() && TextOrEmpty(cursor, iDepth + 1, &item.t);
                           if (key == "dt")
                               return onceDt.First() && TextOrEmpty(cursor, iDepth + 1, &item.dt);
                           const int iSource = SourceIndex(key);
                           if (iSource < 0)
                               return cursor.Skip(iDepth + 1);
                           return Source(cursor, iDepth + 1, &sources[static_cast<size_t>(iSource)]);
                       });
    if (!bRead)
        return false;
    for (int i = 0; i < CPanelEventScanner::kSourceCount; ++i)
    {
        const CSource& source = sources[static_cast<size_t>(i)];
        if (!source.bUsable)
            continue;
        item.iSource = i;
        item.e = source.e;
        item.iZoneNo = source.iZoneNo;
        pResult->vecItems.push_back(item);
        break;
    }
    return true;
}

bool Message(CCursor& cursor, CPanelEventScanner::SResult* pResult)
{
    cursor.SkipSpace();
    if (!cursor.At('{'))
        return false;
    COnce onceCount, onceDetail;
    const bool bRead = cursor.Members(0,
                                      [&](std::string_view key)
                                      {
                                          if (key == "count")
                                          {
                                              pResult->bHasCount = true;
                                              return onceCount.First() && cursor.Whole(&pResult->iCount);
                                          }
                                          if (key != "detail")
                                              return cursor.Skip(0);
                                          if (!onceDetail.First())
                                              return false;
                                          if (!cursor.At('['))
                                              return cursor.Skip(0);
                                          return cursor.Elements(1, [&] { return Item(cursor, 1, pResult); });
                                      });
    cursor.SkipSpace();
    return bRead && cursor.AtEnd();
}

} // namespace

CPanelEventScanner::Outcome CPanelEventScanner::Scan(const QByteArray& data, SResult* pResult)
{
    SResult result;
    CCursor cursor(data.constData(), data.constData() + data.size());
    if (!Message(cursor, &result))
        return Outcome::Unsure;
    *pResult = std::move(result);
    return Outcome::Scanned;
}

} // namespace CorvaneDevicePlugin
