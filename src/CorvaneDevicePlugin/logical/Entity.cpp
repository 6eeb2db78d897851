/*
 * Implements the refusal and the plain invalidation built on the entity's one-way valid flag.
 */
#include "logical/Entity.h"

#include <Base/Error.h>

namespace CorvaneDevicePlugin
{

CEntity::CEntity(nolvek::ID id) : m_id(id) {}

CEntity::~CEntity() = default;

bool CEntity::RefuseIfInvalid() const
{
    if (IsValid())
        return true;
    Base::Error::SetLastError({0, 2});
    return false;
}

// ClearValid's answer is dropped because the base has no observers to tell.
void CEntity::Invalidate()
{
    ClearValid();
}

} // namespace CorvaneDevicePlugin
