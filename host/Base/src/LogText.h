#pragma once
// Shared by the log and FormatLogMessage: how a message is cut to the longest length the log takes.
//
// Thread rules: none (no shared state).

#include <cstddef>
#include <string>

namespace Base
{
namespace details
{

// Cuts strText to at most iMaxBytes, never in the middle of a UTF-8 sequence.
inline void CutToLogLength(std::string& strText, std::size_t iMaxBytes)
{
    if (strText.size() <= iMaxBytes)
        return;
    std::size_t iCut = iMaxBytes;
    // The byte at iCut is the first one dropped; if it continues a sequence, drop that whole one.
    while (iCut > 0 && (static_cast<unsigned char>(strText[iCut]) & 0xC0) == 0x80)
        --iCut;
    strText.resize(iCut);
}

} // namespace details
} // namespace Base
