/*
 * Reads a whole file into memory; a failed open gives an empty array, just like an empty file.
 */
#include <NolvekGUIToolkit/File.h>

#include <QFile>

namespace NolvekGUIToolkit
{

QByteArray CFile::ReadAll(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace NolvekGUIToolkit
