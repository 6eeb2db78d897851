/*
 * Holds a result in memory as column names plus one flat vector of cells, row after row, read
 * through a cursor. The value readers go through Cell, which finds the current row's cell or
 * answers null, and convert what it holds with the ValueConversion functions. Reset sets new
 * columns, drops the rows and puts the cursor back at the start; Next and IsEOF walk it from
 * there.
 */
#include <Sqlite3DO/SQLite3Recordset.h>

#include "ValueConversion.h"

namespace Sqlite3DO
{

namespace
{

// Static lifetime, so the reference GetValue returns for a missing cell stays valid.
const CSQLite3Value s_nullValue{nullptr};

} // namespace

CSQLite3Recordset::CSQLite3Recordset() = default;
CSQLite3Recordset::~CSQLite3Recordset() = default;
CSQLite3Recordset::CSQLite3Recordset(CSQLite3Recordset&&) noexcept = default;
CSQLite3Recordset& CSQLite3Recordset::operator=(CSQLite3Recordset&&) noexcept = default;

const CSQLite3Value* CSQLite3Recordset::Cell(int iColumn) const
{
    const size_t iColumns = m_vecColumnNames.size();
    if (iColumn < 0 || static_cast<size_t>(iColumn) >= iColumns || IsEOF())
        return nullptr;
    // Cells lie row by row: with 3 columns, column 1 of row 2 is cell 2 * 3 + 1 = 7.
    return &m_vecCells[m_iCurrent * iColumns + static_cast<size_t>(iColumn)];
}

const CSQLite3Value& CSQLite3Recordset::GetValue(int iColumn) const
{
    const CSQLite3Value* pCell = Cell(iColumn);
    return pCell ? *pCell : s_nullValue;
}

int64_t CSQLite3Recordset::GetInt64(int iColumn) const
{
    const CSQLite3Value* pCell = Cell(iColumn);
    if (!pCell)
        return 0;
    if (const auto* pInt = std::get_if<int64_t>(pCell))
        return *pInt;
    if (const auto* pReal = std::get_if<double>(pCell))
        return ValueConversion::RealToInt64(*pReal);
    if (const auto* pText = std::get_if<std::string>(pCell))
        return ValueConversion::TextToInt64(pText->c_str());
    return 0;
}

int CSQLite3Recordset::GetInt(int iColumn) const
{
    return ValueConversion::LowBits(GetInt64(iColumn));
}

std::string CSQLite3Recordset::GetString(int iColumn) const
{
    const CSQLite3Value* pCell = Cell(iColumn);
    if (!pCell)
        return std::string();
    if (const auto* pText = std::get_if<std::string>(pCell))
        return *pText;
    if (const auto* pInt = std::get_if<int64_t>(pCell))
        return std::to_string(*pInt);
    if (const auto* pReal = std::get_if<double>(pCell))
        return ValueConversion::RealToText(*pReal);
    return std::string();
}

bool CSQLite3Recordset::IsNull(int iColumn) const
{
    const CSQLite3Value* pCell = Cell(iColumn);
    return !pCell || std::holds_alternative<std::nullptr_t>(*pCell);
}

bool CSQLite3Recordset::Next()
{
    // The cursor stops at the row count, so further calls keep answering false. Row 0 is current
    // without a call: over 2 rows Next answers true once, then false.
    if (m_iCurrent < m_iRowCount)
        ++m_iCurrent;
    return m_iCurrent < m_iRowCount;
}

bool CSQLite3Recordset::IsEOF() const
{
    return m_iCurrent >= m_iRowCount;
}

int CSQLite3Recordset::GetColumnCount() const
{
    return static_cast<int>(m_vecColumnNames.size());
}

std::string CSQLite3Recordset::GetColumnName(int iColumn) const
{
    if (iColumn < 0 || static_cast<size_t>(iColumn) >= m_vecColumnNames.size())
        return std::string();
    return m_vecColumnNames[static_cast<size_t>(iColumn)];
}

size_t CSQLite3Recordset::GetRowCount() const
{
    return m_iRowCount;
}

void CSQLite3Recordset::Reset(std::vector<std::string> vecColumnNames)
{
    m_vecColumnNames = std::move(vecColumnNames);
    // The column count is the row stride in Cell, so cells laid out for the old columns must go
    // with them.
    m_vecCells.clear();
    m_iRowCount = 0;
    m_iCurrent = 0;
}

} // namespace Sqlite3DO
