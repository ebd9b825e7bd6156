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

// Asks for huge pages behind the whole 2 MiB pages of a buffer of many
// megabytes that has not been touched yet, so that they back it from its
// first fault on; does nothing for a smaller buffer or where the system
// offers none.
void adviseHugePages(void *data, qsizetype size);

} // namespace zembra
