#include "logical/Entity.h"

namespace CorvaneDevicePlugin
{

CEntity::CEntity(nolvek::ID id) : m_id(id) {}

CEntity::~CEntity() = default;

void CEntity::Invalidate()
{
    ClearValid();
}

} // namespace CorvaneDevicePlugin
