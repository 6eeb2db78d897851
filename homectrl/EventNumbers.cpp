/*
 * Sorts out which events of a frame are still new, by the cheapest route that settles it. Filter
 * looks at the event count and the numbering summary first; what these leave open goes to
 * FilterDocument, which parses the payload and tests the items in turn. Both answer with an action
 * and the delivered number to keep next, and nothing is stored between calls.
 */
#include "EventNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace HomeCtrl
{

namespace
{

// The rare path: the items one by one, from the document.
CEventNumbers::SOutcome FilterDocument(const QByteArray& frame, qint64 iDelivered)
{
    QJsonObject object = QJsonDocument::fromJson(frame).object();
    const QJsonArray detail = object.value(QLatin1String("detail")).toArray();
    QJsonArray listNew;
    qint64 iNewDelivered = iDelivered;
    for (const QJsonValue& item : detail)
    {
        const QJsonValue seq = item.toObject().value(QLatin1String("seq"));
        const qint64 iNumber = CBatchNumbering::ItemNumber(seq.isDouble(), seq.toDouble());
        if (iNumber >= 0)
        {
            // The test uses the running number, not the starting one, so repeats within a frame go
            // too: with 5 delivered, items 5, 6, 6, 7 leave 6 and 7.
            if (iNumber <= iNewDelivered)
                continue;
            iNewDelivered = iNumber;
        }
        listNew.append(item);
    }
    if (listNew.isEmpty())
        return {CEventNumbers::Action::Drop, iDelivered, QByteArray()};
    if (listNew.size() == detail.size())
        return {CEventNumbers::Action::HandOn, iNewDelivered, QByteArray()};
    object.insert(QLatin1String("detail"), listNew);
    object.insert(QLatin1String("count"), listNew.size());
    return {CEventNumbers::Action::HandOnRewritten, iNewDelivered,
            QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace

CEventNumbers::SOutcome CEventNumbers::Filter(const CCloudMessage& message, qint64 iDelivered)
{
    const CBatchNumbering& numbering = message.Numbering();
    if (message.EventCount() < 1 || numbering.GetShape() == CBatchNumbering::Shape::None)
        return {Action::HandOn, iDelivered, QByteArray()};
    if (numbering.GetShape() == CBatchNumbering::Shape::Increasing)
    {
        // With 5 delivered, a frame of 6 to 8 is new and 3 to 5 is old; 4 to 7 straddles and needs
        // the document.
        if (numbering.First() > iDelivered)
            return {Action::HandOn, numbering.Last(), QByteArray()};
        if (numbering.Last() <= iDelivered)
            return {Action::Drop, iDelivered, QByteArray()};
    }
    return FilterDocument(message.Payload(), iDelivered);
}

} // namespace HomeCtrl
