#pragma once

#include <QDate>
#include <QString>

namespace zembra {

// Words of a content text: pieces between runs of white space.
qint64 wordCount(const QString &contentText);

// The local calendar day of a time as "2026-03-07".
QString dayKey(qint64 millisecondsSinceEpoch);
// The same key for a local calendar date.
QString dayKeyOfDate(QDate date);

} // namespace zembra
