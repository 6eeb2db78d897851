#pragma once
// CCorvaneDeviceEvent is what a panel's item model hears of its panel: the panel's notification of
// kind k (nolvek::IAbstractCorvaneDeviceObserver::EKind) arrives as event type k + 1, with the
// notification's error pair (kind, code) as its first and second value.
//
//   type 1 panel data taken in, 2 connection error or drop (second value 0 for a plain drop),
//   3 disconnected by the plug-in, 8 name or settings modified, 9 to 14 elements added or removed,
//   15 / 16 alarm channel opened / failed, 17 event log.
//
// A value type known to Qt's meta-type system (registered by CAbstractCorvaneDeviceModel), so that
// it travels through queued connections.
//
// Thread rules: a value; copies are independent.

#include <nolvek/ID.h>

#include <QMetaType>

#include <cstdint>

namespace UiDataController
{

struct CCorvaneDeviceEvent
{
    nolvek::ID idDevice = 0;
    int32_t iEventType = 0;
    int32_t iFirstValue = 0;
    int32_t iSecondValue = 0;
    // The element added or removed (types 9 to 14), else -1.
    int32_t iElementID = -1;

    int32_t GetEventType() const { return iEventType; }
    int32_t GetFirstValue() const { return iFirstValue; }
    int32_t GetSecondValue() const { return iSecondValue; }
};

} // namespace UiDataController

Q_DECLARE_METATYPE(UiDataController::CCorvaneDeviceEvent)
