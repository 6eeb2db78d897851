#include "logical/DatabaseSession/FixedText.h"

namespace CorvaneDevicePlugin
{

namespace
{

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A UTF-8 character is at most four bytes: one lead byte and up to three continuation bytes.
constexpr std::size_t kMaxContinuationBytes = 3;

} // namespace

std::string CutUtf8(const std::string& strText, std::size_t nMaxBytes)
{
    if (strText.size() <= nMaxBytes)
        return strText;
    // strText[nCut] is the first byte dropped; while it continues a character, that character
    // started before the cut and must go as a whole.
    std::size_t nCut = nMaxBytes;
    std::size_t nSteps = 0;
    while (nCut > 0 && IsContinuationByte(strText[nCut]) && nSteps < kMaxContinuationBytes)
    {
        --nCut;
        ++nSteps;
    }
    if (IsContinuationByte(strText[nCut]))
        nCut = nMaxBytes;
    return strText.substr(0, nCut);
}

} // namespace CorvaneDevicePlugin
