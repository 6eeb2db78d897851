/*
 * A QStandardItemModel subclass whose constructor only hands the parent on.
 */
#include <NolvekGUIToolkit/StandardItemModel.h>

namespace NolvekGUIToolkit
{

CStandardItemModel::CStandardItemModel(QObject* pParent) : QStandardItemModel(pParent) {}

} // namespace NolvekGUIToolkit
