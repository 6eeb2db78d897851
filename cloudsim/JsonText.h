#pragma once
// Helpers that write JSON text straight into a QString. The simulator builds its panel-data
// passes this way instead of through QJsonDocument because a pass of a big panel (hundreds of
// zones) is rebuilt after every command, and appending text is several times cheaper than
// building and serialising a document tree.
//
// Thread rules: plain functions without shared state; safe from any thread.

#include <QString>

namespace CloudSim
{
namespace JsonText
{
// Appends strValue as a quoted JSON string, escaping what RFC 8259 requires.
void AppendString(QString& strOut, const QString& strValue);

// Number of bytes strText takes as UTF-8, without converting it.
qsizetype Utf8Size(const QString& strText);
} // namespace JsonText
} // namespace CloudSim
