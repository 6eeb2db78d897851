#pragma once
// NOLVEKGUITOOLKIT_EXPORT marks what libNolvekGUIToolkit.so offers to the host and to plug-in
// modules. The library is built with hidden visibility, so only marked classes and functions are
// reachable.
//
// Thread rules: none (a macro).

#define NOLVEKGUITOOLKIT_EXPORT __attribute__((visibility("default")))
