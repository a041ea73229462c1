#include "ui/session/BeltPauseSign.h"

#include <QLabel>

#include "ui/common/WidgetTranslation.h"

void showBeltPause(QLabel& speedName, QLabel& speed, bool paused)
{
    speedName.setText(translatedText(paused ? "CINTA EN PAUSA" : "Velocidad"));
    // White on dark red, as a warning stands out from the window's grey whatever its style.
    speedName.setAutoFillBackground(paused);
    QPalette palette = speedName.parentWidget() ? speedName.parentWidget()->palette() : QPalette();
    if (paused) {
        palette.setColor(QPalette::Window, QColor(0xB0, 0, 0));
        palette.setColor(QPalette::WindowText, Qt::white);
    }
    speedName.setPalette(palette);
    speed.setVisible(!paused);
}
