#pragma once
// UIDATACONTROLLER_EXPORT marks what libUiDataController.so offers to the host and to plug-in
// modules. The library is built with hidden visibility, so only marked classes and functions are
// reachable.
//
// Thread rules: none (a macro).

#define UIDATACONTROLLER_EXPORT __attribute__((visibility("default")))
