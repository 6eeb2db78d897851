#pragma once
// CFile reads small files whole: style sheets and texts from Qt resources or the disk.
//
//   setStyleSheet(QString::fromUtf8(CFile::ReadAll(QStringLiteral(":/Nolvek/Style/Page.qss"))));
//
// Thread rules: any thread.

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QByteArray>
#include <QString>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CFile
{
public:
    CFile() = delete;

    // The file's bytes; empty when it cannot be opened or read.
    static QByteArray ReadAll(const QString& strPath);
};

} // namespace NolvekGUIToolkit
