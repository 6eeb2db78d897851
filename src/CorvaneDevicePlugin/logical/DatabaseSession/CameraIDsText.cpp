/*
 * Converts camera ID lists to comma-separated text and back. Read splits at the commas and lets
 * ReadPiece judge each piece, so one unusable piece costs only itself. Order and duplicates
 * survive in both directions.
 */
#include "logical/DatabaseSession/CameraIDsText.h"

#include <climits>
#include <cstdint>

namespace CorvaneDevicePlugin
{
namespace CameraIDsText
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads [nBegin, nEnd) as described in the header; false when it holds no usable number.
bool ReadPiece(const std::string& strText, std::size_t nBegin, std::size_t nEnd, int& iValue)
{
    std::size_t n = nBegin;
    while (n < nEnd && IsBlank(strText[n]))
        ++n;
    bool bNegative = false;
    if (n < nEnd && (strText[n] == '-' || strText[n] == '+'))
    {
        bNegative = strText[n] == '-';
        ++n;
    }
    // Accumulate as a negative number so that INT_MIN, whose magnitude has no positive int, fits.
    int64_t iAccumulated = 0;
    bool bAnyDigit = false;
    for (; n < nEnd && strText[n] >= '0' && strText[n] <= '9'; ++n)
    {
        bAnyDigit = true;
        iAccumulated = iAccumulated * 10 - (strText[n] - '0');
        // Checking after every digit keeps the accumulator near the int range, so a long digit run
        // cannot overflow the 64-bit value.
        if (iAccumulated < static_cast<int64_t>(INT_MIN))
            return false;
    }
    // A blank piece or a lone sign ends here, rather than being read as camera 0.
    if (!bAnyDigit)
        return false;
    if (!bNegative)
    {
        // INT_MIN has no positive counterpart: "-2147483648" is accepted, but "2147483648" passes
        // the loop's check and is refused here.
        if (-iAccumulated > static_cast<int64_t>(INT_MAX))
            return false;
        iAccumulated = -iAccumulated;
    }
    iValue = static_cast<int>(iAccumulated);
    return true;
}

} // namespace

std::string Write(const std::vector<int>& vecCameraIDs)
{
    std::string strText;
    strText.reserve(vecCameraIDs.size() * 3);
    for (std::size_t i = 0; i < vecCameraIDs.size(); ++i)
    {
        if (i > 0)
            strText += ',';
        strText += std::to_string(vecCameraIDs[i]);
    }
    return strText;
}

std::vector<int> Read(const std::string& strText)
{
    std::vector<int> vecCameraIDs;
    std::size_t nBegin = 0;
    // With "7," the second round starts at 2, equal to the size, finds an empty piece and moves
    // nBegin to 3, which ends the loop.
    while (nBegin <= strText.size())
    {
        std::size_t nEnd = strText.find(',', nBegin);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        int iValue = 0;
        if (nEnd > nBegin && ReadPiece(strText, nBegin, nEnd, iValue))
            vecCameraIDs.push_back(iValue);
        nBegin = nEnd + 1;
    }
    return vecCameraIDs;
}

} // namespace CameraIDsText
} // namespace CorvaneDevicePlugin
