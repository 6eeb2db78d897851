#pragma once
// CEventNumbers decides what of an "events" frame the application gets, given the number of the
// last event already handed to it (the delivered number): only the items numbered above it, in
// their order, each raising it. A cloud replays what a stream missed when it subscribes, and a
// replay may overlap what the client has (a batch sent twice, live events that came before it), so
// without this an alarm could reach the application twice.
//
// Nearly every frame is new throughout: it is handed on as it came, decided from the frame's
// CBatchNumbering alone, without a document. Only a frame that is partly old, or whose numbers
// are irregular, is read with Qt's parser, and only a partly old one is written anew: the same
// members, "detail" holding the new items alone and "count" their number. An item without a valid
// number is always handed on and moves nothing, so a broken number never costs an alarm. Frames
// whose "count" is below 1 (alive, the end) carry no events and are handed on as they are.
//
//   const CEventNumbers::SOutcome outcome = CEventNumbers::Filter(message, iDelivered);
//   if (outcome.eAction == CEventNumbers::Action::HandOn) handOn(message.Payload());
//   if (outcome.eAction == CEventNumbers::Action::HandOnRewritten) handOn(outcome.rewritten);
//   iDelivered = outcome.iDelivered;
//
// Thread rules: stateless; any thread.

#include <homectrl/CloudMessage.h>
#include <homectrl/HomeControlExport.h>

#include <QByteArray>

namespace HomeCtrl
{

class HOMECTRL_EXPORT CEventNumbers
{
public:
    enum class Action
    {
        HandOn,          // every item is new: the frame's own bytes
        HandOnRewritten, // some are: the frame written anew with them alone
        Drop             // none is: nothing to hand on
    };

    struct SOutcome
    {
        Action eAction = Action::HandOn;
        qint64 iDelivered = -1; // the delivered number once the frame is handed on
        QByteArray rewritten;   // HandOnRewritten: the frame written anew
    };

    // message: a message of Kind::Events. iDelivered: -1 when no number is known (every numbered
    // item is new then).
    static SOutcome Filter(const CCloudMessage& message, qint64 iDelivered);
};

} // namespace HomeCtrl
