#pragma once
// CPanelEventScanner reads one message of a panel's event stream in a single pass over its bytes,
// without building a document: whether "count" is there and its value, and for each object of
// "detail" its source (the first of kSources present and not null), the source's "e" and "r", the
// item's "t" and "dt". Every event the cloud reports is one such message; read through a
// QJsonDocument, its lookups and string copies cost as much again as the parse itself.
//
// It is a fast path, not a second parser to trust. It answers Scanned only for messages that it
// reads exactly as QJsonDocument and QJsonValue read them, and Unsure for anything else; the
// caller then reads the message through QJsonDocument. What it takes:
//   - one object, with space, tab, line feed and carriage return between tokens;
//   - strings of printable ASCII; in the strings it does not read, also the escapes \" \\ \/ \b
//     \f \n \r \t (a \u escape, an escape in a key or in a string it reads, any other byte: Unsure);
//   - numbers in the standard grammar without exponent, of up to 64 characters; true, false, null;
//   - nesting up to kMaxDepth;
//   - a "count" that is a whole number of up to nine digits; an "r" string that is empty or up to
//     nine decimal digits (anything else as "count" or "r": Unsure);
//   - no member it reads given twice in one object (which of the two counts is the parser's
//     business).
//
//   CPanelEventScanner::SResult scanned;
//   if (CPanelEventScanner::Scan(data, &scanned) == CPanelEventScanner::Outcome::Scanned) ...
//
// Thread rules: stateless; any thread. The texts of a result point into the scanned bytes, which
// must outlive it.

#include <QByteArray>

#include <boost/container/small_vector.hpp>

#include <iterator>
#include <string_view>

namespace CorvaneDevicePlugin
{

class CPanelEventScanner
{
public:
    enum class Outcome
    {
        Scanned,
        Unsure
    };

    // An event item's possible sources, in the order in which its source is chosen; "input",
    // index 0, is the zone source.
    static constexpr const char* kSources[] = {"input", "area", "keypad", "device", "user", "event"};
    static constexpr int kSourceCount = static_cast<int>(std::size(kSources));
    static constexpr int kMaxDepth = 32;

    // One object of "detail" that has a source. Items that are not objects or have no source are
    // left out: they report nothing.
    struct SItem
    {
        int iSource = 0;     // index in kSources
        std::string_view e;  // the source's "e"; empty when absent or not a string
        int iZoneNo = 0;     // the source's "r" as a number; 0 when absent, empty or not a string
        std::string_view t;  // the item's "t"; empty when absent or not a string
        std::string_view dt; // the item's "dt"; empty when absent or not a string
    };

    struct SResult
    {
        bool bHasCount = false;
        int iCount = 0;
        // Whatever "count" says: the caller decides whether they are read. Nearly every message
        // holds one item, so the common case allocates nothing.
        boost::container::small_vector<SItem, 2> vecItems;
    };

    static Outcome Scan(const QByteArray& data, SResult* pResult);
};

} // namespace CorvaneDevicePlugin
