/*
 * Keeps a lookup from number keys to item models; it stores bare pointers and never deletes a
 * model.
 */
#include <NolvekGUIToolkit/ModelKeyMapping.h>

namespace NolvekGUIToolkit
{

CModelKeyMapping::CModelKeyMapping() = default;

CModelKeyMapping::~CModelKeyMapping() = default;

// A key already present gets the new model in place of the old one.
void CModelKeyMapping::SetKeyModel(unsigned int uKey, QAbstractItemModel* pModel)
{
    m_models.insert(uKey, pModel);
}

QAbstractItemModel* CModelKeyMapping::GetKeyModel(unsigned int uKey) const
{
    return m_models.value(uKey, nullptr);
}

bool CModelKeyMapping::HasKey(unsigned int uKey) const
{
    return m_models.contains(uKey);
}

// Forgets the key and returns its model, or null if there was none.
QAbstractItemModel* CModelKeyMapping::TakeKey(unsigned int uKey)
{
    return m_models.take(uKey);
}

int CModelKeyMapping::KeyCount() const
{
    return m_models.size();
}

} // namespace NolvekGUIToolkit
