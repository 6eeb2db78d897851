#pragma once
// Helpers for the fixed-size, zero-terminated text fields of the stored records.
//
// A field of N bytes holds at most N - 1 bytes of text. Longer text is cut at the last UTF-8
// character boundary at or before that length: a cut in the middle of a character would leave a
// broken byte sequence that the host shows as garbage and that no longer compares equal to what
// was read back, so a name written and read again would keep changing.
//
//   ZoneInfo info;
//   CopyToField(info.Name, strName);          // at most 63 bytes, whole characters only
//   std::string strBack = FieldToString(info.Name);
//
// Thread rules: pure functions, callable from any thread.

#include <cstddef>
#include <cstring>
#include <string>

namespace CorvaneDevicePlugin
{

// The longest prefix of strText of at most nMaxBytes bytes that does not end inside a UTF-8
// character. Text that is not UTF-8 (a run of more than three continuation bytes) is cut at
// nMaxBytes exactly, since there is no character boundary to look for.
std::string CutUtf8(const std::string& strText, std::size_t nMaxBytes);

template <std::size_t N> void CopyToField(char (&szField)[N], const std::string& strText)
{
    static_assert(N > 0, "a field needs room for its terminator");
    const std::string strCut = CutUtf8(strText, N - 1);
    std::memcpy(szField, strCut.data(), strCut.size());
    std::memset(szField + strCut.size(), 0, N - strCut.size());
}

template <std::size_t N> std::string FieldToString(const char (&szField)[N])
{
    std::size_t nLength = 0;
    while (nLength < N && szField[nLength] != '\0')
        ++nLength;
    return std::string(szField, nLength);
}

} // namespace CorvaneDevicePlugin
