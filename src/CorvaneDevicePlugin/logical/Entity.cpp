#include "logical/Entity.h"

namespace CorvaneDevicePlugin
{

CEntity::CEntity(nolvek::ID id) : m_id(id) {}

CEntity::~CEntity() = default;

void CEntity::Invalidate()
{
    m_bValid.store(false, std::memory_order_release);
}

} // namespace CorvaneDevicePlugin
