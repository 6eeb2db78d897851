#pragma once
// nolvek::ID is the host's identifier of devices and their elements: an unsigned 32-bit number,
// also the row ID under which a plug-in stores the object.
//
// RegisterMetaTypes() makes the host types known to Qt's meta-type system under their own names,
// so that queued signals whose signatures name them ("nolvek::ID") can carry them. The host and
// every plug-in call it before they connect such signals; calling it again is harmless.
//
// Thread rules: RegisterMetaTypes may be called from any thread.

#include <QMetaType>

#include <cstdint>

namespace nolvek
{

using ID = uint32_t;

inline void RegisterMetaTypes()
{
    // ID is a plain typedef of an integer type Qt already knows, so this only adds the name as an
    // alias; Q_DECLARE_METATYPE cannot be used for it.
    qRegisterMetaType<nolvek::ID>("nolvek::ID");
}

} // namespace nolvek
