#pragma once
// VEXNETSDK_EXPORT marks what libVexNetSDK.so offers to the host and to plug-in modules. The
// library is built with hidden visibility, so only marked functions are reachable.
//
// Thread rules: none (a macro).

#define VEXNETSDK_EXPORT __attribute__((visibility("default")))
