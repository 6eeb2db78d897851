#pragma once
// ElementInfo is the host's record of an area or an output of a plug-in's device: the
// owning-device fields, then the element's own values.
//
// Thread rules: a value type; no shared state.

#include <nolvek/ID.h>
#include <nolvek/OwningDevice.h>

#include <cstdint>
#include <string>

namespace nolvek
{

struct ElementInfo
{
    OwningDevice device;
    ID idElement = 0;
    // The element's number on its device.
    int32_t iNo = -1;
    std::string strName;
    bool bState = false;
    std::string strPanelText;
};

} // namespace nolvek
