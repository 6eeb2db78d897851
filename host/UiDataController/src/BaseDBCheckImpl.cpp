#include <UiDataController/BaseDBCheckImpl.h>

namespace UiDataController
{

// Out of line so that the class's vtable and type identity live in this library.
CBaseDBCheckImpl::~CBaseDBCheckImpl() = default;

} // namespace UiDataController
