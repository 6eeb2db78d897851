#include "FrameScanner.h"

#include <cstring>

namespace HomeCtrl
{

namespace
{

// Deeper frames are left to Qt's parser, which has its own limit.
constexpr int kMaxDepth = 64;

class CScan
{
public:
    CScan(const char* pBegin, const char* pEnd) : m_p(pBegin), m_pEnd(pEnd) {}

    bool Frame(CFrameScanner::SResult* pResult)
    {
        SkipSpace();
        if (m_p == m_pEnd || *m_p != '{')
            return false;
        if (!Object(0, pResult))
            return false;
        SkipSpace();
        return m_p == m_pEnd;
    }

private:
    void SkipSpace()
    {
        while (m_p != m_pEnd && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // One UTF-8 sequence starting at m_p (a byte >= 0x80), as strict as Qt's decoder: no overlong
    // forms, no surrogates, nothing above U+10FFFF.
    bool Utf8()
    {
        const auto u0 = static_cast<unsigned char>(*m_p);
        int iMore = 0;
        unsigned uMin = 0;
        unsigned uCode = 0;
        if (u0 >= 0xc2 && u0 <= 0xdf)
        {
            iMore = 1;
            uMin = 0x80;
            uCode = u0 & 0x1f;
        }
        else if (u0 >= 0xe0 && u0 <= 0xef)
        {
            iMore = 2;
            uMin = 0x800;
            uCode = u0 & 0x0f;
        }
        else if (u0 >= 0xf0 && u0 <= 0xf4)
        {
            iMore = 3;
            uMin = 0x10000;
            uCode = u0 & 0x07;
        }
        else
        {
            return false;
        }
        if (m_pEnd - m_p <= iMore)
            return false;
        for (int i = 1; i <= iMore; ++i)
        {
            const auto u = static_cast<unsigned char>(m_p[i]);
            if ((u & 0xc0) != 0x80)
                return false;
            uCode = (uCode << 6) | (u & 0x3f);
        }
        if (uCode < uMin || uCode > 0x10ffff || (uCode >= 0xd800 && uCode <= 0xdfff))
            return false;
        m_p += iMore + 1;
        return true;
    }

    // A string at m_p ('"'). *pbPlain: it holds no escape, so its bytes are its text.
    bool String(const char** ppStart, const char** ppEnd, bool* pbPlain)
    {
        ++m_p;
        *ppStart = m_p;
        *pbPlain = true;
        while (m_p != m_pEnd)
        {
            const char c = *m_p;
            if (c == '"')
            {
                *ppEnd = m_p++;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (static_cast<unsigned char>(c) >= 0x80)
            {
                if (!Utf8())
                    return false;
                continue;
            }
            if (c != '\\')
            {
                ++m_p;
                continue;
            }
            *pbPlain = false;
            if (++m_p == m_pEnd)
                return false;
            switch (*m_p)
            {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                ++m_p;
                break;
            case 'u':
            {
                if (m_pEnd - m_p < 5 || !IsHex(m_p[1]) || !IsHex(m_p[2]) || !IsHex(m_p[3]) || !IsHex(m_p[4]))
                    return false;
                // Surrogate escapes, paired or not, are left to Qt's parser.
                const char cHigh = m_p[1];
                const char cNext = m_p[2];
                if ((cHigh == 'd' || cHigh == 'D') && cNext >= '8') // 8, 9, A to F, a to f
                    return false;
                m_p += 5;
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // A number in the strict grammar, read as Qt's parser reads it.
    bool Number(double* pdValue)
    {
        const char* pStart = m_p;
        bool bInteger = true;
        const bool bNegative = *m_p == '-';
        if (bNegative)
            ++m_p;
        if (m_p == m_pEnd)
            return false;
        const char* pDigits = m_p;
        if (*m_p == '0')
            ++m_p;
        else if (*m_p >= '1' && *m_p <= '9')
            while (m_p != m_pEnd && IsDigit(*m_p))
                ++m_p;
        else
            return false;
        // Nearly every number of a frame (a count, an event number) is a few plain digits: their
        // value is exact in a double and needs no conversion call.
        if (m_p - pDigits <= 15 && (m_p == m_pEnd || (*m_p != '.' && *m_p != 'e' && *m_p != 'E')))
        {
            qint64 iValue = 0;
            for (const char* pDigit = pDigits; pDigit != m_p; ++pDigit)
                iValue = iValue * 10 + (*pDigit - '0');
            *pdValue = static_cast<double>(bNegative ? -iValue : iValue);
            return true;
        }
        if (m_p != m_pEnd && *m_p == '.')
        {
            ++m_p;
            if (m_p == m_pEnd || !IsDigit(*m_p))
                return false;
            while (m_p != m_pEnd && IsDigit(*m_p))
            {
                bInteger = bInteger && *m_p == '0';
                ++m_p;
            }
        }
        if (m_p != m_pEnd && (*m_p == 'e' || *m_p == 'E'))
        {
            bInteger = false;
            ++m_p;
            if (m_p != m_pEnd && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_pEnd || !IsDigit(*m_p))
                return false;
            while (m_p != m_pEnd && IsDigit(*m_p))
                ++m_p;
        }
        const QByteArray number = QByteArray::fromRawData(pStart, static_cast<int>(m_p - pStart));
        bool bOk = false;
        if (bInteger)
        {
            const qlonglong iValue = number.toLongLong(&bOk);
            if (bOk)
            {
                *pdValue = static_cast<double>(iValue);
                return true;
            }
        }
        const double dValue = number.toDouble(&bOk);
        if (!bOk)
            return false;
        *pdValue = dValue;
        return true;
    }

    bool Literal(const char* pszWord)
    {
        const size_t uLength = std::strlen(pszWord);
        if (static_cast<size_t>(m_pEnd - m_p) < uLength || std::memcmp(m_p, pszWord, uLength) != 0)
            return false;
        m_p += uLength;
        return true;
    }

    // Any value at m_p. The top-level members are read by Object itself.
    bool Value(int iDepth)
    {
        if (m_p == m_pEnd)
            return false;
        switch (*m_p)
        {
        case '{':
            return Object(iDepth + 1, nullptr);
        case '[':
            return Array(iDepth + 1);
        case '"':
        {
            const char* pStart = nullptr;
            const char* pEnd = nullptr;
            bool bPlain = false;
            return String(&pStart, &pEnd, &bPlain);
        }
        case 't':
            return Literal("true");
        case 'f':
            return Literal("false");
        case 'n':
            return Literal("null");
        default:
        {
            double dIgnored = 0;
            return Number(&dIgnored);
        }
        }
    }

    bool Array(int iDepth)
    {
        return Elements(iDepth, [this, iDepth]() { return Value(iDepth); });
    }

    // The array at m_p, each element read by fnElement (called at the element's first byte).
    template <class FnElement> bool Elements(int iDepth, FnElement&& fnElement)
    {
        if (iDepth > kMaxDepth)
            return false;
        ++m_p;
        SkipSpace();
        if (m_p != m_pEnd && *m_p == ']')
        {
            ++m_p;
            return true;
        }
        while (true)
        {
            SkipSpace();
            if (m_p == m_pEnd || !fnElement())
                return false;
            SkipSpace();
            if (m_p == m_pEnd)
                return false;
            if (*m_p == ']')
            {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    // pResult: this is the frame's own object, whose members of interest are read. piItemNumber:
    // this is an item of the frame's "detail", whose "seq" is read (left as it is when absent).
    bool Object(int iDepth, CFrameScanner::SResult* pResult, qint64* piItemNumber = nullptr)
    {
        if (iDepth > kMaxDepth)
            return false;
        ++m_p;
        SkipSpace();
        if (m_p != m_pEnd && *m_p == '}')
        {
            ++m_p;
            return true;
        }
        bool bSeenMsg = false, bSeenType = false, bSeenCount = false, bSeenDetail = false, bSeenSeq = false;
        while (true)
        {
            SkipSpace();
            if (m_p == m_pEnd || *m_p != '"')
                return false;
            const char* pKey = nullptr;
            const char* pKeyEnd = nullptr;
            bool bPlainKey = false;
            if (!String(&pKey, &pKeyEnd, &bPlainKey))
                return false;
            SkipSpace();
            if (m_p == m_pEnd || *m_p++ != ':')
                return false;
            SkipSpace();
            if (piItemNumber)
            {
                // An escaped key may spell "seq": let Qt's parser read it.
                if (!bPlainKey)
                    return false;
                const std::string_view key(pKey, static_cast<size_t>(pKeyEnd - pKey));
                if (!ItemMember(key, iDepth, piItemNumber, &bSeenSeq))
                    return false;
            }
            else if (!pResult)
            {
                if (!Value(iDepth))
                    return false;
            }
            else
            {
                // An escaped key may spell one of ours: let Qt's parser read it.
                if (!bPlainKey)
                    return false;
                const std::string_view key(pKey, static_cast<size_t>(pKeyEnd - pKey));
                if (!Member(key, iDepth, pResult, &bSeenMsg, &bSeenType, &bSeenCount, &bSeenDetail))
                    return false;
            }
            SkipSpace();
            if (m_p == m_pEnd)
                return false;
            if (*m_p == '}')
            {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    bool Member(std::string_view key, int iDepth, CFrameScanner::SResult* pResult, bool* pbSeenMsg,
                bool* pbSeenType, bool* pbSeenCount, bool* pbSeenDetail)
    {
        const bool bMsg = key == "msg";
        const bool bType = key == "type";
        const bool bCount = key == "count";
        const bool bDetail = key == "detail";
        bool* pbSeen = bMsg      ? pbSeenMsg
                       : bType   ? pbSeenType
                       : bCount  ? pbSeenCount
                       : bDetail ? pbSeenDetail
                                 : nullptr;
        if (!pbSeen)
            return Value(iDepth);
        // Which of two equal keys counts is the parser's business.
        if (*pbSeen)
            return false;
        *pbSeen = true;
        if (m_p == m_pEnd)
            return false;
        if ((bMsg || bType) && *m_p == '"')
        {
            const char* pStart = nullptr;
            const char* pEnd = nullptr;
            bool bPlain = false;
            if (!String(&pStart, &pEnd, &bPlain) || !bPlain)
                return false;
            const std::string_view text(pStart, static_cast<size_t>(pEnd - pStart));
            if (bMsg)
            {
                pResult->msg = text;
                pResult->bMsgIsString = true;
            }
            else
            {
                pResult->type = text;
                pResult->bTypeIsString = true;
            }
            return true;
        }
        if (bCount)
        {
            const char c = *m_p;
            if (c == '-' || IsDigit(c))
            {
                pResult->eCount = CFrameScanner::CountKind::Number;
                return Number(&pResult->dCount);
            }
            pResult->eCount = CFrameScanner::CountKind::NotNumber;
        }
        if (bDetail && *m_p == '[')
        {
            pResult->bDetailIsArray = true;
            return DetailArray(iDepth + 1, &pResult->numbering);
        }
        return Value(iDepth);
    }

    // The frame's "detail" array at m_p: every item is summed up by its number.
    bool DetailArray(int iDepth, CBatchNumbering* pNumbering)
    {
        return Elements(iDepth,
                        [this, iDepth, pNumbering]()
                        {
                            qint64 iNumber = -1;
                            const bool bRead =
                                *m_p == '{' ? Object(iDepth + 1, nullptr, &iNumber) : Value(iDepth);
                            if (bRead)
                                pNumbering->AddItem(iNumber);
                            return bRead;
                        });
    }

    // A member of an item of "detail"; "seq" is the item's number when it is a valid one.
    bool ItemMember(std::string_view key, int iDepth, qint64* piItemNumber, bool* pbSeenSeq)
    {
        if (key != "seq")
            return Value(iDepth);
        // Which of two equal keys counts is the parser's business.
        if (*pbSeenSeq)
            return false;
        *pbSeenSeq = true;
        if (m_p == m_pEnd)
            return false;
        if (*m_p == '-' || IsDigit(*m_p))
        {
            double dValue = 0;
            if (!Number(&dValue))
                return false;
            *piItemNumber = CBatchNumbering::ItemNumber(true, dValue);
            return true;
        }
        // Present but no number: the item counts as unnumbered.
        return Value(iDepth);
    }

    const char* m_p;
    const char* m_pEnd;
};

} // namespace

CFrameScanner::Outcome CFrameScanner::Scan(const QByteArray& frame, SResult* pResult)
{
    SResult result;
    CScan scan(frame.constData(), frame.constData() + frame.size());
    if (!scan.Frame(&result))
        return Outcome::Unsure;
    *pResult = result;
    return Outcome::Scanned;
}

} // namespace HomeCtrl
