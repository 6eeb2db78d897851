#pragma once
// CStandardItemModel is the toolkit's item model: QStandardItemModel, the base the host's own
// models build on.
//
// Thread rules: a model: the thread that owns it.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QStandardItemModel>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CStandardItemModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit CStandardItemModel(QObject* pParent = nullptr);
};

} // namespace NolvekGUIToolkit
