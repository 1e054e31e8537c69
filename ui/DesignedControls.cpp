/*
 * Creates a push button owned by its parent, whose object name lets findChild locate it later.
 */
#include "ui/DesignedControls.h"

namespace platform {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace platform
