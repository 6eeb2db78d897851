#pragma once
// SQLITE3DO_EXPORT marks what libSqlite3DO.so offers to the host, its libraries and plug-in
// modules. The library is built with hidden visibility so that its SQLite plumbing stays private.
//
// Thread rules: none (a macro).

#define SQLITE3DO_EXPORT __attribute__((visibility("default")))
