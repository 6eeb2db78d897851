// The meta-object code of CCorvaneDevicePlugin, which also holds the plug-in's metadata block and
// its two entry points. The metadata's "debug" value must read false in every build type, and Qt
// derives it from QT_NO_DEBUG in the translation unit that holds the block; so this file, and only
// this file, is compiled with QT_NO_DEBUG (see CMakeLists.txt). It holds nothing but moc's output,
// so the macro changes nothing else of the plug-in.
#include "moc_CorvaneDevicePlugin.cpp"
