#pragma once
// BASE_EXPORT marks what libBase.so offers to the host executable and to plug-in modules. The
// library is built with hidden visibility, so only marked classes and functions are reachable;
// users see the same macro as plain default visibility.
//
// Thread rules: none (a macro).

#define BASE_EXPORT __attribute__((visibility("default")))
