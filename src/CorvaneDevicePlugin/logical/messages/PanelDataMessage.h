#pragma once
// CPanelDataMessage is one message of a panel's data connection, read: its type and what the panel
// takes from it. The panel (CCorvaneDevice::OnHomeControlData) applies it to its lists; this class
// only reads, so that the reading can be tested and fuzzed without a panel or a database.
//
//   const CPanelDataMessage message = CPanelDataMessage::Parse(data);
//   switch (message.GetType()) { case CPanelDataMessage::EType::kInput: ... message.GetItems() ... }
//
// A full pass is one "panel" message, then "area", "input" and "output" messages, then one "user"
// message; "log" answers a log request. What each type carries:
//   "panel"                    "Panel" (the panel's description), "Areas" (how many areas it has)
//   "area", "input", "output"  "isnew" (1: "Detail" is the panel's whole list), "Detail" (items)
//   "log"                      "Detail" (entries of "D", a date "dd/MM/yy hh:mm:ss", and "I", a text)
//   "user"                     "SetAreas" and "UnsetAreas", each {"R": [area numbers]}
// Other members are ignored. An item gives its name ("N"), its number ("R") and its item text: the whole item
// as indented JSON, as QJsonDocument::toJson writes it by default (ItemText). Building that text costs twice
// the message's parse, so a reader that needs it only for items that changed (the panel, for a pass that
// repeats what it holds) asks for the items deferred: their number and the item itself, the name and text
// left to ItemName and ItemText.
//
// Malformed data must not make the panel delete what it has, so the reading is strict where a
// value decides removals: "Areas" is a count only when it is a whole number from 0 up (a string,
// a fraction or a negative number is no count); a list is the panel's full list only when "isnew"
// is 1, "Detail" is an array (an empty one included) and every item in it names an element. An item
// that is not an object, or whose "R" is not a whole number from 0 up, is skipped (and makes the
// list not full); of items with one number only the first is taken. Area numbers of "SetAreas"/"UnsetAreas"
// that are not whole numbers are skipped.
//
// Thread rules: a value type; Parse and the accessors from any thread.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace CorvaneDevicePlugin
{

class CPanelDataMessage
{
public:
    enum class EType
    {
        kUndefined, // no "type" (or no JSON object at all)
        kOther,     // a "type" that is none of the below, or not a string
        kPanel,
        kArea,
        kInput,
        kOutput,
        kLog,
        kUser,
    };

    struct Item
    {
        std::string strName; // UTF-8; empty when deferred
        int iNo = 0;
        std::string strText; // the item as indented JSON; empty when deferred
        QJsonObject object;  // the item itself
    };

    enum class EItems
    {
        kComplete, // every field of each item filled
        kDeferred, // iNo and object only
    };

    static CPanelDataMessage Parse(const QByteArray& data, EItems eItems = EItems::kComplete);

    // An item's name and text, as a complete Parse gives them.
    static std::string ItemName(const QJsonObject& item);
    static std::string ItemText(const QJsonObject& item);

    EType GetType() const { return m_eType; }

    // "panel": the description when "Panel" is present (as text: empty when it is not a string).
    const std::optional<std::string>& GetPanelText() const { return m_strPanelText; }
    // "panel": the number of areas, when "Areas" is a whole number from 0 up.
    std::optional<int> GetAreaCount() const { return m_iAreaCount; }

    // "area", "input", "output": the items of "Detail" in array order; whether they are the
    // panel's whole list.
    bool IsFullList() const { return m_bFullList; }
    bool IsUpdate() const { return !m_bIsNew; }
    const std::vector<Item>& GetItems() const { return m_vecItems; }

    // "log": the entries as one text, "<date>##<text>" each, joined by "@@"; dates as
    // "yyyy-MM-dd hh:mm:ss" (LogDateText).
    const std::string& GetLogText() const { return m_strLogText; }

    // "user": the numbers of the areas reported set and unset, in message order.
    const std::vector<int>& GetSetAreas() const { return m_vecSetAreas; }
    const std::vector<int>& GetUnsetAreas() const { return m_vecUnsetAreas; }

    // "dd/MM/yy hh:mm:ss" (two digits each, yy standing for 20yy) rewritten as
    // "yyyy-MM-dd hh:mm:ss"; empty when the text is not such a date and time.
    static QString LogDateText(const QString& strDate);

private:
    EType m_eType = EType::kUndefined;
    std::optional<std::string> m_strPanelText;
    std::optional<int> m_iAreaCount;
    bool m_bIsNew = false;
    bool m_bFullList = false;
    std::vector<Item> m_vecItems;
    std::string m_strLogText;
    std::vector<int> m_vecSetAreas;
    std::vector<int> m_vecUnsetAreas;
};

} // namespace CorvaneDevicePlugin
