// The meta-object code of CCorvaneDevicePlugin, the plug-in's metadata block and its two entry
// points. The metadata's "debug" value must read false in every build type, and Qt derives it from
// QT_NO_DEBUG in the translation unit that holds the block; so this file, and only this file, is
// compiled with QT_NO_DEBUG (see CMakeLists.txt). It holds nothing else, so the macro changes
// nothing else of the plug-in.
//
// The block is written here rather than by moc: moc leaves the "MetaData" key out when the
// plug-in has no metadata of its own, and hosts expect "MetaData" to be present as an empty object.
// It is the block moc writes (Qt 5.15's CBOR form) with that one key added.
#include "moc_CorvaneDevicePlugin.cpp"

#include <QtCore/qplugin.h>

QT_PLUGIN_METADATA_SECTION
static constexpr unsigned char qt_pluginMetaData[] = {
    'Q', 'T', 'M', 'E', 'T', 'A', 'D', 'A', 'T', 'A', ' ', '!',
    // metadata version, Qt version, architectural requirements (with the debug flag)
    0, QT_VERSION_MAJOR, QT_VERSION_MINOR, qPluginArchRequirements(),
    0xbf, // a map of unknown length
    // 2 "IID": a text of 19 bytes
    0x02, 0x73, 'C', 'o', 'r', 'v', 'a', 'n', 'e', 'D', 'e', 'v', 'i', 'c', 'e', 'P', 'l', 'u', 'g', 'i', 'n',
    // 3 "className": a text of 20 bytes
    0x03, 0x74, 'C', 'C', 'o', 'r', 'v', 'a', 'n', 'e', 'D', 'e', 'v', 'i', 'c', 'e', 'P', 'l', 'u', 'g', 'i',
    'n',
    // 4 "MetaData": an empty map
    0x04, 0xa0,
    0xff, // end of the map
};

QT_MOC_EXPORT_PLUGIN(CorvaneDevicePlugin::CCorvaneDevicePlugin, CCorvaneDevicePlugin)
