#include "ui/AlertWindow.h"

#include <QCloseEvent>
#include <QLabel>

namespace orvelin {

AlertWindow::AlertWindow() {
    setWindowTitle(QStringLiteral("===>  MESSAGE IMPORTANT <==="));
    Messalert = new QLabel(QStringLiteral("Mettre à jour la carte : "), this);
}

void AlertWindow::showAlert(const QString& cartename) {
    Messalert->setText(QStringLiteral("Mettre à jour la carte : ") + cartename);
    show();
}

void AlertWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

} // namespace orvelin
