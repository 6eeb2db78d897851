#pragma once
// CScopedRefptr<T> holds one reference to a counted object (CRefCountedThreadSafe): it adds one
// when it takes the pointer, and releases it when it lets go; the release that was the last one
// hands the object to its class's destruction policy (deleted here, or on the user-interface
// thread: RefCountedThreadSafe.h).
//
//   Base::CScopedRefptr<CZone> srZone(new CZone(...)); // count 1
//   Base::CScopedRefptr<CEntity> srEntity = srZone;    // count 2
//   auto srKept = Base::CScopedRefptr<CZone>::Adopt(pZone); // takes over a reference already added
//
// Thread rules: one CScopedRefptr object is used by one thread at a time (like a raw pointer);
// different CScopedRefptr objects to the same object may be used on different threads at once.

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace Base
{

template <class T> class CScopedRefptr
{
public:
    CScopedRefptr() = default;
    CScopedRefptr(std::nullptr_t) {}
    CScopedRefptr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    CScopedRefptr(const CScopedRefptr& other) : CScopedRefptr(other.m_p) {}
    CScopedRefptr(CScopedRefptr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    CScopedRefptr(const CScopedRefptr<U>& other) : CScopedRefptr(other.get())
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    CScopedRefptr(CScopedRefptr<U>&& other) noexcept : m_p(other.release())
    {
    }

    ~CScopedRefptr() { ReleaseHeld(m_p); }

    // Takes over one reference that the caller holds already (from TryAddRef, or from release()),
    // without adding another.
    static CScopedRefptr Adopt(T* p)
    {
        CScopedRefptr sr;
        sr.m_p = p;
        return sr;
    }

    CScopedRefptr& operator=(CScopedRefptr other) noexcept
    {
        swap(other);
        return *this;
    }
    CScopedRefptr& operator=(T* p) { return *this = CScopedRefptr(p); }
    CScopedRefptr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    void reset() { ReleaseHeld(std::exchange(m_p, nullptr)); }
    void reset(T* p) { *this = CScopedRefptr(p); }
    // Gives up the reference without releasing it; the caller now owns that reference.
    T* release() { return std::exchange(m_p, nullptr); }
    void swap(CScopedRefptr& other) noexcept { std::swap(m_p, other.m_p); }

private:
    static void ReleaseHeld(T* p)
    {
        if (p && p->Release())
            p->DeleteCounted();
    }

    T* m_p = nullptr;
};

template <class T, class U> bool operator==(const CScopedRefptr<T>& a, const CScopedRefptr<U>& b)
{
    return a.get() == b.get();
}
template <class T, class U> bool operator!=(const CScopedRefptr<T>& a, const CScopedRefptr<U>& b)
{
    return a.get() != b.get();
}
template <class T, class U> bool operator==(const CScopedRefptr<T>& a, const U* b)
{
    return a.get() == b;
}
template <class T, class U> bool operator!=(const CScopedRefptr<T>& a, const U* b)
{
    return a.get() != b;
}
template <class T, class U> bool operator==(const T* a, const CScopedRefptr<U>& b)
{
    return a == b.get();
}
template <class T, class U> bool operator!=(const T* a, const CScopedRefptr<U>& b)
{
    return a != b.get();
}
template <class T> bool operator==(const CScopedRefptr<T>& a, std::nullptr_t)
{
    return !a;
}
template <class T> bool operator!=(const CScopedRefptr<T>& a, std::nullptr_t)
{
    return static_cast<bool>(a);
}
template <class T> bool operator==(std::nullptr_t, const CScopedRefptr<T>& a)
{
    return !a;
}
template <class T> bool operator!=(std::nullptr_t, const CScopedRefptr<T>& a)
{
    return static_cast<bool>(a);
}
// Orders by address, for sorted containers.
template <class T> bool operator<(const CScopedRefptr<T>& a, const CScopedRefptr<T>& b)
{
    return std::less<T*>()(a.get(), b.get());
}

template <class T> void swap(CScopedRefptr<T>& a, CScopedRefptr<T>& b) noexcept
{
    a.swap(b);
}

} // namespace Base

namespace std
{
template <class T> struct hash<Base::CScopedRefptr<T>>
{
    size_t operator()(const Base::CScopedRefptr<T>& p) const { return hash<T*>()(p.get()); }
};
} // namespace std
