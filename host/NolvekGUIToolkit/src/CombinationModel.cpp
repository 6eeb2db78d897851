#include <NolvekGUIToolkit/CombinationModel.h>

// PLACEHOLDER: to be written.
namespace NolvekGUIToolkit
{
struct CCombinationModel::SPart
{
};
CCombinationModel::CCombinationModel(QObject* pParent) : CStandardItemModel(pParent) {}
CCombinationModel::~CCombinationModel() = default;
bool CCombinationModel::AddModel(unsigned int, QAbstractItemModel*)
{
    return false;
}
int CCombinationModel::AddModels(const std::vector<std::pair<unsigned int, QAbstractItemModel*>>&)
{
    return 0;
}
bool CCombinationModel::RemoveModel(unsigned int)
{
    return false;
}
QAbstractItemModel* CCombinationModel::GetModel(const QModelIndex&) const
{
    return nullptr;
}
QModelIndex CCombinationModel::MapToModel(const QModelIndex&) const
{
    return QModelIndex();
}
QModelIndex CCombinationModel::MapFromModel(const QModelIndex&) const
{
    return QModelIndex();
}
std::vector<QAbstractItemModel*> CCombinationModel::GetModels() const
{
    return {};
}
QModelIndex CCombinationModel::index(int r, int c, const QModelIndex& p) const
{
    return CStandardItemModel::index(r, c, p);
}
QModelIndex CCombinationModel::parent(const QModelIndex& i) const
{
    return CStandardItemModel::parent(i);
}
QModelIndex CCombinationModel::sibling(int r, int c, const QModelIndex& i) const
{
    return CStandardItemModel::sibling(r, c, i);
}
int CCombinationModel::rowCount(const QModelIndex& p) const
{
    return CStandardItemModel::rowCount(p);
}
bool CCombinationModel::hasChildren(const QModelIndex& p) const
{
    return CStandardItemModel::hasChildren(p);
}
QVariant CCombinationModel::data(const QModelIndex& i, int r) const
{
    return CStandardItemModel::data(i, r);
}
bool CCombinationModel::setData(const QModelIndex& i, const QVariant& v, int r)
{
    return CStandardItemModel::setData(i, v, r);
}
QMap<int, QVariant> CCombinationModel::itemData(const QModelIndex& i) const
{
    return CStandardItemModel::itemData(i);
}
Qt::ItemFlags CCombinationModel::flags(const QModelIndex& i) const
{
    return CStandardItemModel::flags(i);
}
void CCombinationModel::sort(int, Qt::SortOrder) {}
} // namespace NolvekGUIToolkit
