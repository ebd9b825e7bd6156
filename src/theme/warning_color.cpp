#include "theme/warning_color.h"

namespace zembra {

QColor warningColor(Brightness brightness)
{
    return brightness == Brightness::light ? QColor(0x9A, 0x6B, 0x16) : QColor(0xE8, 0xB4, 0x4C);
}

} // namespace zembra
