#pragma once
// CDatabaseTransaction groups statements on the shared connection into one transaction that is
// either committed whole or rolled back, never left open. It begins on construction; Commit()
// ends it; a transaction that is destroyed without a successful Commit() is rolled back. A failed
// Commit() rolls back at once, because an open transaction would keep the connection's
// transaction lock and stall every other thread's statements.
//
//   CDatabaseTransaction transaction;
//   if (!transaction.IsActive() || !CorvaneDeviceSession::Insert(info) || !transaction.Commit())
//       return false;   // nothing of it is stored
//
// Thread rules: create, commit and destroy it on one thread. While it is active, statements of
// other threads wait until it ends; statements of the same thread join it.

#include <Base/Noncopyable.h>

namespace CorvaneDevicePlugin
{

class CDatabaseTransaction : private Base::CNoncopyable
{
public:
    CDatabaseTransaction();
    ~CDatabaseTransaction();

    // True between a successful begin and the end of the transaction.
    bool IsActive() const { return m_bActive; }
    // True when the transaction's statements are stored; false (and rolled back) otherwise,
    // also when it was not active.
    bool Commit();
    void Rollback();

private:
    bool m_bActive = false;
};

} // namespace CorvaneDevicePlugin
