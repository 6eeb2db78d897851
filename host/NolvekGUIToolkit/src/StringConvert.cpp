/*
 * Converts between byte strings and QString with a named codec, or with UTF-8 when no name is
 * given or Qt does not know it.
 */
#include <NolvekGUIToolkit/StringConvert.h>

#include <QTextCodec>

namespace NolvekGUIToolkit
{

namespace
{

QTextCodec* CodecOf(const char* szCodec)
{
    return szCodec ? QTextCodec::codecForName(szCodec) : nullptr;
}

} // namespace

QString ConvertToUnicode(const std::string& strText, const char* szCodec)
{
    // The length is passed along, so zero bytes inside the text do not end it early.
    if (QTextCodec* pCodec = CodecOf(szCodec))
        return pCodec->toUnicode(strText.data(), static_cast<int>(strText.size()));
    return QString::fromUtf8(strText.data(), static_cast<int>(strText.size()));
}

std::string ConvertFromUnicode(const QString& strText, const char* szCodec)
{
    const QByteArray bytes = [&]
    {
        if (QTextCodec* pCodec = CodecOf(szCodec))
            return pCodec->fromUnicode(strText);
        return strText.toUtf8();
    }();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace NolvekGUIToolkit
