/*
 * Hands out the one record, which Base::CSingleton keeps per type.
 */
#include "PluginContext.h"

namespace CorvaneDevicePlugin
{

CPluginContext* CPluginContext::Instance()
{
    return Base::CSingleton<CPluginContext>::Instance();
}

} // namespace CorvaneDevicePlugin
