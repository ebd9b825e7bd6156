#include "data/exchange/manuscript_exchange.h"

#include "data/util/errors.h"

namespace zembra {

QByteArray ManuscriptExchange::exportPdf(const ManuscriptDocument &, const QByteArray &, const QByteArray &,
                                         const QByteArray &, const QByteArray &, ManuscriptTemplate,
                                         ManuscriptPageSize)
{
    throw StateError(QStringLiteral("PDF export is not available yet."));
}

} // namespace zembra
