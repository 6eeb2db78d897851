#pragma once
// CNoncopyable is a base for classes whose objects have an identity (loops, registries, owners of
// handles): copying them would duplicate that identity, so copy is deleted.
//
// Thread rules: none (no state).

namespace Base
{

class CNoncopyable
{
public:
    CNoncopyable(const CNoncopyable&) = delete;
    CNoncopyable& operator=(const CNoncopyable&) = delete;

protected:
    CNoncopyable() = default;
    ~CNoncopyable() = default;
};

} // namespace Base
