#pragma once
// DEVICEACCESSLAYER_EXPORT marks what libDeviceAccessLayer.so offers to the host and to plug-in
// modules. The library is built with hidden visibility, so only marked functions are reachable.
//
// Thread rules: none (a macro).

#define DEVICEACCESSLAYER_EXPORT __attribute__((visibility("default")))
