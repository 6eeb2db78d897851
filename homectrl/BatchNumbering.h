#pragma once
// CBatchNumbering sums up the event numbers ("seq") of the items of one "events" frame, item by
// item as they are read, into what the client needs to decide about the frame without a document:
// no item is numbered, every item is numbered and the numbers increase (then the first and the
// last), or anything else. Both readers of a frame (the one-pass CFrameScanner and Qt's parser in
// CCloudMessage) feed it through ItemNumber, so the summary never depends on which of them ran.
//
//   CBatchNumbering numbering;
//   for (each item) numbering.AddItem(CBatchNumbering::ItemNumber(bSeqIsNumber, dSeq));
//   if (numbering.GetShape() == CBatchNumbering::Shape::Increasing && numbering.First() > iDelivered)
//       handOnAsItCame();
//
// Thread rules: a plain value type; any thread.

#include <QtGlobal>

#include <cmath>

namespace HomeCtrl
{

class CBatchNumbering
{
public:
    enum class Shape
    {
        None,       // no item carries a valid number (an empty batch too)
        Increasing, // every item does, each above the one before
        Irregular   // numbered and unnumbered items mixed, or a number not above the one before
    };

    // The largest number taken. A JSON number is a double, which tells whole numbers apart only up
    // to 2^53; above that two events could read as one.
    static constexpr qint64 kMaxNumber = (qint64(1) << 53) - 1;

    // A whole number from iMin to kMaxNumber as read from a JSON number, or -1 when the value is
    // no number, has a fraction or lies outside that range. Also used for the numbers of a
    // subscription's answer, which start at 0.
    static qint64 WholeNumber(bool bIsNumber, double dValue, qint64 iMin)
    {
        if (!bIsNumber || !std::isfinite(dValue) || std::floor(dValue) != dValue)
            return -1;
        if (dValue < static_cast<double>(iMin) || dValue > static_cast<double>(kMaxNumber))
            return -1;
        return static_cast<qint64>(dValue);
    }

    // An item's number: its "seq" when that is a whole number from 1, else -1 (an item that moves
    // nothing and is always handed on).
    static qint64 ItemNumber(bool bIsNumber, double dValue) { return WholeNumber(bIsNumber, dValue, 1); }

    // iNumber: ItemNumber of the next item, in the order of the batch.
    void AddItem(qint64 iNumber)
    {
        ++m_iItems;
        if (m_eShape == Shape::Irregular)
            return;
        if (iNumber < 0)
        {
            m_bUnnumbered = true;
            if (m_eShape == Shape::Increasing)
                m_eShape = Shape::Irregular;
            return;
        }
        if (m_bUnnumbered || (m_eShape == Shape::Increasing && iNumber <= m_iLast))
        {
            m_eShape = Shape::Irregular;
            return;
        }
        if (m_eShape == Shape::None)
            m_iFirst = iNumber;
        m_eShape = Shape::Increasing;
        m_iLast = iNumber;
    }

    Shape GetShape() const { return m_eShape; }
    // Increasing: the numbers of the first and the last item; 0 otherwise.
    qint64 First() const { return m_eShape == Shape::Increasing ? m_iFirst : 0; }
    qint64 Last() const { return m_eShape == Shape::Increasing ? m_iLast : 0; }
    int Items() const { return m_iItems; }

    bool operator==(const CBatchNumbering& other) const
    {
        return m_eShape == other.m_eShape && First() == other.First() && Last() == other.Last() &&
               m_iItems == other.m_iItems;
    }
    bool operator!=(const CBatchNumbering& other) const { return !(*this == other); }

private:
    Shape m_eShape = Shape::None;
    bool m_bUnnumbered = false;
    qint64 m_iFirst = 0;
    qint64 m_iLast = 0;
    int m_iItems = 0;
};

} // namespace HomeCtrl
