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
// Transactions nest, so that a helper that needs one can be called alone or from inside a larger
// one: a transaction made while another is active on the same thread joins it, its Commit() only
// ends its own part, and the outermost Commit() stores everything. A part that fails (rolled back,
// destroyed without Commit, or a statement after which SQLite ended the transaction by itself)
// fails the whole: nothing of the outer transaction is stored, its statements and its Commit()
// answer false, and a transaction made inside it afterwards is not active.
//
// Thread rules: create, commit and destroy it on one thread. While it is active, statements and
// transactions of other threads wait until it ends; statements of the same thread join it.

#include <Base/Noncopyable.h>

namespace CorvaneDevicePlugin
{

class CDatabaseTransaction : private Base::CNoncopyable
{
public:
    CDatabaseTransaction();
    ~CDatabaseTransaction();

    // True between a successful begin and the end of this transaction (or of its part).
    bool IsActive() const { return m_bActive; }
    // True when this part ended well: the transaction's statements are stored when it is the
    // outermost one, or will be with the outer Commit(). False (and rolled back, failing the
    // outer transaction) otherwise, also when it was not active.
    bool Commit();
    void Rollback();

private:
    bool m_bActive = false;
};

} // namespace CorvaneDevicePlugin
