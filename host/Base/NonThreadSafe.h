#pragma once
// CNonThreadSafe is an empty marker base: a class deriving from it says that its objects are used
// from one thread at a time and guard nothing themselves.
//
// Thread rules: none (no state).

namespace Base
{

class CNonThreadSafe
{
};

} // namespace Base
