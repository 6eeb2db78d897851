#pragma once
// ConvertToUnicode and ConvertFromUnicode move texts between the host's 8-bit strings and Qt's.
// Without a codec name the 8-bit side is UTF-8; with one it is that codec (QTextCodec names), and
// an unknown name falls back to UTF-8.
//
//   std::string strName = NolvekGUIToolkit::ConvertFromUnicode(strNickName);
//   QString strShown = NolvekGUIToolkit::ConvertToUnicode(srPanel->GetName());
//
// Thread rules: any thread.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QString>

#include <string>

namespace NolvekGUIToolkit
{

NOLVEKGUITOOLKIT_EXPORT QString ConvertToUnicode(const std::string& strText, const char* szCodec = nullptr);
NOLVEKGUITOOLKIT_EXPORT std::string ConvertFromUnicode(const QString& strText, const char* szCodec = nullptr);

} // namespace NolvekGUIToolkit
