#pragma once
// CToolTip shows a short hint at a screen position, as the host shows its entry hints (a field
// that must not be empty, ...). The hint goes when the user moves on or after a few seconds.
//
//   CToolTip::ShowText(pEdit->mapToGlobal(QPoint(0, 0)), tr("Nickname cannot be empty."));
//
// Thread rules: the user-interface thread only.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QPoint>
#include <QString>

class QWidget;

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CToolTip
{
public:
    CToolTip() = delete;

    static void ShowText(const QPoint& ptGlobal, const QString& strText, QWidget* pWidget = nullptr);
    // The hint shown now, empty when none is.
    static QString Text();
};

} // namespace NolvekGUIToolkit
