#pragma once
// CPanelPass takes one panel's data in, message by message, as the cloud client delivers it. A
// full pass is a "panel" message, then the "area", "input" and "output" lists, then "user":
//
//   CPanelPass pass(panel);             // the panel owns it
//   if (pass.Take(data))                // one message
//       panel.ImportToGroups();         // asked once that message's writes are committed
//
// It creates what a full list reports and the panel does not have (row first, with IDs above every
// ID in the table and in memory), updates the texts of what it has, removes the zones that the
// pass's full "input" list left out when the full "output" list arrives, the outputs that the full
// "output" list left out when "user" arrives, and areas beyond the "Areas" count. A pass whose list
// did not arrive, or arrived not whole (an item naming no element), removes nothing of that kind.
// The writes of one message are one transaction; an element whose row could not be stored is
// dropped again at the end of its message (reported removed), so that the next full pass creates
// it again. The end of a pass ("user") hands over to the panel's lifecycle (CCorvaneDevice's
// OnPassEnded: online, the end of a login, the switch to the event stream or the command timer).
//
// The element lists are the panel's (host threads read them there, and the lists keep the
// registry's index by ID in step with what the pass puts in and takes out); this class holds what
// the pass under way knows: how far each list is, the message's transaction and what it created.
//
// Thread rules: the user-interface thread only, like the panel's slots.

#include "logical/DatabaseSession/DatabaseTransaction.h"
#include "logical/elements/ElementList.h"
#include "logical/messages/PanelDataMessage.h"

#include <Base/ScopedRefptr.h>

#include <nolvek/ID.h>

#include <QByteArray>

#include <optional>
#include <vector>

namespace CorvaneDevicePlugin
{

class CCorvaneDevice;
class CSubSystem;
class CZone;
class CAlarmOutput;

class CPanelPass
{
public:
    explicit CPanelPass(CCorvaneDevice& panel) : m_panel(panel) {}
    CPanelPass(const CPanelPass&) = delete;
    CPanelPass& operator=(const CPanelPass&) = delete;

    // Takes one message in. True when the host's group import is due now (the panel asked for it,
    // and this message was the pass's "output" list).
    bool Take(const QByteArray& data);

private:
    // Where the current pass stands with a list whose absentees it removes (the numbers reported
    // are the list's vecNumbersSeen).
    enum class EPassList
    {
        kAwaited,    // no full list yet in this pass: nothing is removed
        kArrived,    // a full list arrived: absentees go at the pass's next step
        kReconciled, // done for this pass
        kSpoiled,    // a list of this pass was not whole: nothing is removed in this pass
    };
    static EPassList NextPassState(EPassList eNow, bool bFullList);

    // One message of panel data each; Take picks by type. The writes of one message join one
    // transaction, opened by BeginMessageWrites before the first of them.
    void TakePanel(const CPanelDataMessage& message);
    void TakeAreas(const CPanelDataMessage& message);
    void TakeInputs(const CPanelDataMessage& message);
    void TakeOutputs(const CPanelDataMessage& message);
    void TakeLog(const CPanelDataMessage& message);
    void TakeUser(const CPanelDataMessage& message);
    using NewItems = std::vector<const CPanelDataMessage::Item*>;
    void CreateAreas(const NewItems& vecNew);
    void CreateZones(const NewItems& vecNew);
    void CreateOutputs(const NewItems& vecNew);
    // Opens the current message's transaction unless it is open; false when it could not begin
    // (nothing is created then). A message that writes nothing (every repeated pass) then costs no
    // begin and commit, which lock the database file.
    bool BeginMessageWrites();
    // Commits the message's transaction; when that fails, the elements the message created are
    // dropped again (their rows are not there).
    void FinishMessageWrites();
    template <class TElement>
    void DropCreated(CElementList<TElement>& list, const std::vector<Base::CScopedRefptr<TElement>>& vecGone,
                     int iKind);
    // The highest ID that an element of that list holds in any panel in memory (this one and the
    // registry's); 0 when there is none.
    template <class TElement>
    nolvek::ID HighestIdInMemory(CElementList<TElement> CCorvaneDevice::*pList) const;

    CCorvaneDevice& m_panel;
    EPassList m_eZonePass = EPassList::kAwaited;
    EPassList m_eOutputPass = EPassList::kAwaited;
    // The transaction of the message being taken in, once it writes.
    std::optional<CDatabaseTransaction> m_messageTransaction;
    // The elements the current message created, until its transaction ends.
    struct NewElements
    {
        std::vector<Base::CScopedRefptr<CSubSystem>> vecAreas;
        std::vector<Base::CScopedRefptr<CZone>> vecZones;
        std::vector<Base::CScopedRefptr<CAlarmOutput>> vecOutputs;
    };
    NewElements m_created;
    // The host's group import, due once the current message is committed.
    bool m_bImportDue = false;
};

} // namespace CorvaneDevicePlugin
