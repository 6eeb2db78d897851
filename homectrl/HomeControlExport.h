#pragma once
// Symbol visibility of the homectrl shared library: classes marked HOMECTRL_EXPORT are its public
// (and test-visible) surface. No thread rules: this header only defines a macro.

#include <QtGlobal>

#if defined(HOMECTRL_LIBRARY)
#define HOMECTRL_EXPORT Q_DECL_EXPORT
#else
#define HOMECTRL_EXPORT Q_DECL_IMPORT
#endif
