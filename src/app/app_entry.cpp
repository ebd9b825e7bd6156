#include "app/app_entry.h"

#include <QWidget>

namespace zembra {

QWidget *startZembraApp(QWidget *hostWindow)
{
    auto *root = new QWidget(hostWindow);
    root->setObjectName(QStringLiteral("ZembraAppRoot"));
    root->setAutoFillBackground(true);
    return root;
}

} // namespace zembra
