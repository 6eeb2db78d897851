#pragma once
// CFrameScanner checks in one pass, without building a document, that a frame is one JSON object,
// and reads the few top-level members the client acts on in a "data" or "events" frame ("msg",
// "type", "count", whether "detail" is an array, and the event number "seq" of each item of that
// array, summed up as a CBatchNumbering). Event frames arrive by the thousand and are handed on
// as they came, so building a QJsonDocument only to look at a few members would be most of their
// cost.
//
// It is a fast path, not a second parser to trust: it answers Scanned only for plain, well-formed
// frames that Qt's parser takes the same way (numbers are read with the same function Qt uses),
// and Unsure for anything it does not handle itself (escapes in the members it reads, surrogate
// escapes, a byte-order mark, deep nesting, a duplicate of one of its members or of an item's
// "seq", an escaped key in an item, a number Qt would read differently, any syntax error). The caller then
// classifies the frame with QJsonDocument as before, so the result never depends on which path ran.
//
//   CFrameScanner::SResult result;
//   if (CFrameScanner::Scan(frame, &result) == CFrameScanner::Outcome::Scanned) use(result.msg);
//
// Thread rules: stateless; any thread.

#include <homectrl/BatchNumbering.h>
#include <homectrl/HomeControlExport.h>

#include <QByteArray>

#include <string_view>

namespace HomeCtrl
{

class HOMECTRL_EXPORT CFrameScanner
{
public:
    enum class Outcome
    {
        Scanned,
        Unsure
    };

    enum class CountKind
    {
        Absent,
        Number,   // dCount holds the value as Qt's parser reads it
        NotNumber // present, of another type
    };

    struct SResult
    {
        // Raw bytes of the "msg" and "type" strings, in the scanned frame (which must outlive them);
        // empty when absent or not a string.
        std::string_view msg;
        bool bMsgIsString = false;
        std::string_view type;
        bool bTypeIsString = false;
        CountKind eCount = CountKind::Absent;
        double dCount = 0;
        bool bDetailIsArray = false;
        // The items of "detail" by their "seq", when it is an array.
        CBatchNumbering numbering;
    };

    static Outcome Scan(const QByteArray& frame, SResult* pResult);
};

} // namespace HomeCtrl
