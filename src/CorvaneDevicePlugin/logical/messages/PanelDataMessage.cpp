#include "logical/messages/PanelDataMessage.h"

#include "logical/messages/PanelDateTime.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CorvaneDevicePlugin
{

namespace
{

// A JSON number that is a whole int. Qt's toInt would do, but it casts out-of-range doubles to int
// unchecked (undefined behaviour); this answers nullopt for them instead.
std::optional<int> WholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double dValue = value.toDouble();
    if (!(dValue >= std::numeric_limits<int>::min() && dValue <= std::numeric_limits<int>::max()) ||
        std::trunc(dValue) != dValue)
        return std::nullopt;
    return static_cast<int>(dValue);
}

// What Qt's toInt gives for a well-formed value: the number, else 0.
int IntOf(const QJsonValue& value)
{
    return WholeNumber(value).value_or(0);
}

std::vector<int> AreaNumbers(const QJsonObject& object, QLatin1String key)
{
    std::vector<int> vecNumbers;
    const QJsonArray numbers = object.value(key).toObject().value(QLatin1String("R")).toArray();
    vecNumbers.reserve(static_cast<size_t>(numbers.size()));
    for (const QJsonValue& number : numbers)
        if (const std::optional<int> iNo = WholeNumber(number))
            vecNumbers.push_back(*iNo);
    return vecNumbers;
}

} // namespace

std::string CPanelDataMessage::ItemName(const QJsonObject& item)
{
    return item.value(QLatin1String("N")).toString().toStdString();
}

std::string CPanelDataMessage::ItemText(const QJsonObject& item)
{
    return QJsonDocument(item).toJson().toStdString();
}

CPanelDataMessage CPanelDataMessage::Parse(const QByteArray& data, EItems eItems)
{
    CPanelDataMessage message;
    // Data that does not parse is an empty object, and so a message without "type".
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    const QJsonValue type = object.value(QLatin1String("type"));
    if (type.isUndefined())
        return message;
    const QString strType = type.toString();
    if (strType == QLatin1String("panel"))
    {
        message.m_eType = EType::kPanel;
        const QJsonValue panel = object.value(QLatin1String("Panel"));
        if (!panel.isUndefined())
            message.m_strPanelText = panel.toString().toStdString();
        const std::optional<int> iAreas = WholeNumber(object.value(QLatin1String("Areas")));
        if (iAreas && *iAreas >= 0)
            message.m_iAreaCount = iAreas;
    }
    else if (strType == QLatin1String("area") || strType == QLatin1String("input") ||
             strType == QLatin1String("output"))
    {
        message.m_eType = strType == QLatin1String("area")    ? EType::kArea
                          : strType == QLatin1String("input") ? EType::kInput
                                                              : EType::kOutput;
        const QJsonValue detail = object.value(QLatin1String("Detail"));
        message.m_bIsNew = IntOf(object.value(QLatin1String("isnew"))) == 1;
        message.m_bFullList = message.m_bIsNew && detail.isArray();
        const QJsonArray items = detail.toArray();
        message.m_vecItems.reserve(static_cast<size_t>(items.size()));
        // Numbers taken so far, sorted: a number given twice would otherwise create two elements.
        std::vector<int> vecTaken;
        vecTaken.reserve(static_cast<size_t>(items.size()));
        for (const QJsonValue& itemValue : items)
        {
            // An item that names no element is skipped, and the list no longer tells the panel's
            // whole list: read as element 0, it would have replaced every real element.
            const std::optional<int> iNo = itemValue.isObject()
                                               ? WholeNumber(itemValue.toObject().value(QLatin1String("R")))
                                               : std::nullopt;
            if (!iNo || *iNo < 0)
            {
                message.m_bFullList = false;
                continue;
            }
            const auto itTaken = std::lower_bound(vecTaken.begin(), vecTaken.end(), *iNo);
            if (itTaken != vecTaken.end() && *itTaken == *iNo)
                continue;
            vecTaken.insert(itTaken, *iNo);
            Item record;
            record.object = itemValue.toObject();
            record.iNo = *iNo;
            if (eItems == EItems::kComplete)
            {
                record.strName = ItemName(record.object);
                record.strText = ItemText(record.object);
            }
            message.m_vecItems.push_back(std::move(record));
        }
    }
    else if (strType == QLatin1String("log"))
    {
        message.m_eType = EType::kLog;
        QString strText;
        for (const QJsonValue& entryValue : object.value(QLatin1String("Detail")).toArray())
        {
            const QJsonObject entry = entryValue.toObject();
            if (!strText.isEmpty())
                strText += QLatin1String("@@");
            strText += LogDateText(entry.value(QLatin1String("D")).toString());
            strText += QLatin1String("##");
            strText += entry.value(QLatin1String("I")).toString();
        }
        message.m_strLogText = strText.toStdString();
    }
    else if (strType == QLatin1String("user"))
    {
        message.m_eType = EType::kUser;
        message.m_vecSetAreas = AreaNumbers(object, QLatin1String("SetAreas"));
        message.m_vecUnsetAreas = AreaNumbers(object, QLatin1String("UnsetAreas"));
    }
    else
    {
        message.m_eType = EType::kOther;
    }
    return message;
}

QString CPanelDataMessage::LogDateText(const QString& strDate)
{
    // The text is the same date and time, so no time zone is involved.
    const std::optional<PanelDateTime> at = PanelDateTime::Read(strDate);
    if (!at)
        return QString();
    return at->Date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           at->Time().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace CorvaneDevicePlugin
