#pragma once
// DEVICE_LOGIN_INFO is what the add / modify dialog asks of the user for one panel: the texts as
// typed (trimmed by the dialog), before they become the panel's name and login settings. A fresh
// record holds false and five empty texts.
//
// Thread rules: a value type (the user-interface thread makes and reads it).

#include <QString>

namespace CorvaneDevicePlugin
{

struct DEVICE_LOGIN_INFO
{
    // Have the host import the panel into a new group named after it once its data arrived.
    bool bNewGroup = false;
    QString strNickName;
    // The client user name of the cloud connection.
    QString strUserName;
    QString strPanelID;
    QString strAppPassword;
    QString strUserCode;
};
using LDEVICE_LOGIN_INFO = DEVICE_LOGIN_INFO*;

} // namespace CorvaneDevicePlugin
