#pragma once
// SPageCommand is one operation a host script carries out on the plug-in's management page, as a
// user would there: add a panel, change one, or delete one. CPageDriver carries it out.
//
// Thread rules: a plain value; copy it between threads freely.

#include <QString>

namespace NolvekHost
{

struct SPageCommand
{
    enum class EKind
    {
        kAdd,
        kModify,
        kDelete,
    };

    EKind eKind = EKind::kAdd;
    // Modify and delete: the cloud panel ID of the panel to operate on.
    QString strTargetPanelId;
    // Add and modify: what the user types into the panel dialog's fields.
    QString strNickname;
    QString strUserName;
    QString strPanelId;
    QString strAppPassword;
    QString strUserCode;
    // Add: whether the dialog's "new group" box is ticked.
    bool bNewGroup = false;
};

} // namespace NolvekHost
