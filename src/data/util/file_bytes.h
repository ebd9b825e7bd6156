#pragma once

#include <QByteArray>

class QFile;

namespace zembra {

// The bytes of an open file, at most maxBytes + 1 of them: one byte past a
// bound is enough for the file's reader to refuse it. A file of many
// megabytes is read into memory backed by huge pages where the system offers
// them: faulting in tens of thousands of small pages one by one costs more
// than reading the bytes, most of all on a virtual machine.
QByteArray readFileBytes(QFile &file, qsizetype maxBytes);

} // namespace zembra
