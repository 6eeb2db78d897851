#pragma once
// CModelKeyMapping remembers which sub-model stands for which key (a device's ID, say), so that a
// combined model finds the rows of one device without walking them. It neither owns nor watches
// the models: whoever registers one removes it before the model goes.
//
//   SetKeyModel(id, pDeviceModel);
//   if (QAbstractItemModel* pModel = GetKeyModel(id)) ...
//
// Thread rules: the owning model's thread.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QHash>

class QAbstractItemModel;

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CModelKeyMapping
{
public:
    CModelKeyMapping();
    virtual ~CModelKeyMapping();
    CModelKeyMapping(const CModelKeyMapping&) = delete;
    CModelKeyMapping& operator=(const CModelKeyMapping&) = delete;

    // Replaces what the key stood for.
    void SetKeyModel(unsigned int uKey, QAbstractItemModel* pModel);
    // Null for a key nothing stands for.
    QAbstractItemModel* GetKeyModel(unsigned int uKey) const;
    bool HasKey(unsigned int uKey) const;
    // What the key stood for (null when nothing), now forgotten.
    QAbstractItemModel* TakeKey(unsigned int uKey);
    int KeyCount() const;

private:
    QHash<unsigned int, QAbstractItemModel*> m_models;
};

} // namespace NolvekGUIToolkit
