#include "data/util/error_text.h"

#include "data/util/errors.h"

#include <stdexcept>

namespace zembra {

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ZembraError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString currentErrorText()
{
    return errorText(std::current_exception());
}

} // namespace zembra
