// Fuzz target: arbitrary bytes as one message of a panel's data connection, read as the panel reads
// it (CPanelDataMessage), and the same bytes as a log date. Besides crashes it checks what the
// panel relies on when it creates and removes elements: the type is undefined exactly when Qt's
// parser sees no "type"; a list has one record per "Detail" element that names an element (the
// first of each number) and is full only when "isnew" is 1, "Detail" an array and no item names
// none; each record's name is its item's "N" and its text the item again as JSON; an area count is
// a whole number from 0 up that Qt reads the same; a log date is empty or "yyyy-MM-dd hh:mm:ss" in
// the years 2000-2099.

#include "logical/messages/PanelDataMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

using CorvaneDevicePlugin::CPanelDataMessage;
using EType = CPanelDataMessage::EType;

namespace
{

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

void CheckLogDate(const QString& strText)
{
    static const QRegularExpression kForm(QStringLiteral("^20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    Check(strText.isEmpty() || kForm.match(strText).hasMatch());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(pData), static_cast<int>(uSize));
    const CPanelDataMessage message = CPanelDataMessage::Parse(data);
    const QJsonObject object = QJsonDocument::fromJson(data).object();

    Check((message.GetType() == EType::kUndefined) == !object.contains(QLatin1String("type")));
    const QJsonValue detail = object.value(QLatin1String("Detail"));
    switch (message.GetType())
    {
    case EType::kPanel:
        if (const std::optional<int> iCount = message.GetAreaCount())
        {
            Check(*iCount >= 0);
            Check(object.value(QLatin1String("Areas")).toDouble() == *iCount);
        }
        Check(message.GetPanelText().has_value() == object.contains(QLatin1String("Panel")));
        break;
    case EType::kArea:
    case EType::kInput:
    case EType::kOutput:
    {
        // The records are the items that name an element (an object whose "R" is a whole number
        // from 0 up), the first of each number; the list is full only when no item was skipped for
        // naming none.
        const QJsonArray items = detail.toArray();
        std::vector<QJsonObject> vecExpected;
        std::set<int> setNumbers;
        bool bAllName = true;
        for (const QJsonValue& value : items)
        {
            const QJsonValue no = value.toObject().value(QLatin1String("R"));
            const double dNo = no.toDouble(-1);
            if (!value.isObject() || !no.isDouble() || dNo < 0 || dNo > 2147483647.0 ||
                dNo != std::trunc(dNo))
            {
                bAllName = false;
                continue;
            }
            if (setNumbers.insert(static_cast<int>(dNo)).second)
                vecExpected.push_back(value.toObject());
        }
        Check(message.GetItems().size() == vecExpected.size());
        Check(message.IsFullList() == (!message.IsUpdate() && detail.isArray() && bAllName));
        for (size_t i = 0; i < vecExpected.size(); ++i)
        {
            const CPanelDataMessage::Item& item = message.GetItems()[i];
            const QJsonObject& source = vecExpected[i];
            Check(item.iNo == static_cast<int>(source.value(QLatin1String("R")).toDouble()));
            Check(item.strName == source.value(QLatin1String("N")).toString().toStdString());
            // The same members (Qt itself does not write numbers beyond 2^53 back exactly).
            const QJsonDocument text = QJsonDocument::fromJson(QByteArray::fromStdString(item.strText));
            Check(text.isObject() && text.object().keys() == source.keys());
        }
        break;
    }
    case EType::kLog:
        if (detail.toArray().isEmpty())
            Check(message.GetLogText().empty());
        break;
    case EType::kUser:
        Check(message.GetSetAreas().size() <= static_cast<size_t>(object.value(QLatin1String("SetAreas"))
                                                                      .toObject()
                                                                      .value(QLatin1String("R"))
                                                                      .toArray()
                                                                      .size()));
        break;
    case EType::kUndefined:
    case EType::kOther:
        Check(message.GetItems().empty() && message.GetLogText().empty() && !message.GetAreaCount());
        break;
    }

    CheckLogDate(CPanelDataMessage::LogDateText(QString::fromUtf8(data.constData(), data.size())));
    return 0;
}
