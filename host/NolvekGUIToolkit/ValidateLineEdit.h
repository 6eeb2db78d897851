#pragma once
// CValidateLineEdit is an entry field that shows when its validator would not take its text as
// it stands (an intermediate state): its frame turns red until the text is acceptable.
//
// Thread rules: a widget: the user-interface thread only.

#include <NolvekGUIToolkit/LineEdit.h>
#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CValidateLineEdit : public CLineEdit
{
    Q_OBJECT
public:
    explicit CValidateLineEdit(QWidget* pParent = nullptr);

    // Whether the validator (if any) takes the current text as acceptable.
    bool IsTextAcceptable() const;
};

} // namespace NolvekGUIToolkit
