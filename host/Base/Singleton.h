#pragma once
// CSingleton<T> gives the one process-wide object of class T, made on first use.
//
//   CRegistry* pRegistry = Base::CSingleton<CRegistry>::Instance();
//
// The object is created by the first caller with T's default constructor (T may keep it private
// and befriend CSingleton<T>) and destroyed at process exit, or when the module that first used it
// is unloaded, in reverse order of first use. At process exit every message loop of the process is
// stopped before the first of these objects is destroyed, so no queued task meets a destroyed
// object (a module that is unloaded while the process goes on must have stopped its work first).
// Asked for
// again after its destruction (from another object's destructor at exit), the object is made anew.
//
// Objects that must be one per process across the host executable and plug-in modules
// (CMessageLoopForNotify, details::CLog) have Instance() explicitly specialised and defined inside
// libBase.so; their headers declare the specialisation, so every module reaches the same object.
//
// Thread rules: Instance() may be called from any thread; concurrent first calls construct one
// object. The object's own thread rules are its own.

#include <Base/BaseExport.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace Base
{

namespace details
{
// Stops every running message loop of the process (notification loop and work threads): queued
// tasks are dropped and the call returns once no loop thread runs a task any more.
BASE_EXPORT void StopAllLoopsForExit();
// Has StopAllLoopsForExit run at process exit before everything registered with atexit so far.
// The registration is made by libBase.so itself, so it belongs to the process's exit and not to the
// unloading of the module that asked for it.
BASE_EXPORT void StopAllLoopsAtExitBeforeNow();
} // namespace details

template <class T> class CSingleton
{
public:
    static T* Instance()
    {
        T* pObject = s_pObject.load(std::memory_order_acquire);
        if (pObject)
            return pObject;
        std::lock_guard<std::mutex> lock(s_mutex);
        pObject = s_pObject.load(std::memory_order_relaxed);
        if (!pObject)
        {
            pObject = new T();
            s_pObject.store(pObject, std::memory_order_release);
            // Registered after construction, so objects first used later are destroyed earlier, and
            // the loops are stopped before this object (and any older one) is destroyed.
            std::atexit(&CSingleton<T>::DestroyAtExit);
            details::StopAllLoopsAtExitBeforeNow();
        }
        return pObject;
    }

    CSingleton() = delete;

private:
    static void DestroyAtExit()
    {
        T* pObject = nullptr;
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            pObject = s_pObject.exchange(nullptr, std::memory_order_acq_rel);
        }
        delete pObject;
    }

    static std::atomic<T*> s_pObject;
    static std::mutex s_mutex;
};

template <class T> std::atomic<T*> CSingleton<T>::s_pObject{nullptr};
template <class T> std::mutex CSingleton<T>::s_mutex;

} // namespace Base
