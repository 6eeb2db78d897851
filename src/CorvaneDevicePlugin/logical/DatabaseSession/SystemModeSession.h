#pragma once
// SystemModeSession reads and writes the one-row SystemMode table: the management page's mode
// switch. The row comes with the database file; this session never inserts it.
//
// Thread rules: static operations on the shared connection, callable from any thread.

namespace CorvaneDevicePlugin
{

class SystemModeSession
{
public:
    SystemModeSession() = delete;

    // The stored mode; -1 when the table has no row or cannot be read.
    static int Query();
    // Sets the mode of every row; a table without a row stays without one, and the answer is
    // then false: the mode was not stored.
    static bool Update(int iMode);
};

} // namespace CorvaneDevicePlugin
