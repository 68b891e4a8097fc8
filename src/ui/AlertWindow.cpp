#include "ui/AlertWindow.h"

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

namespace orvelin {

AlertWindow::AlertWindow() {
    setWindowTitle(tr("===>  MESSAGE IMPORTANT <==="));
    // Closing the window destroys it; whoever keeps it holds a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(QStringLiteral("red")));
    setPalette(background);
    setAutoFillBackground(true);

    Messalert = new QLabel(tr("Mettre à jour la carte : %1").arg(QString()), this);
    Messalert->setObjectName(QStringLiteral("Messalert"));
    // The board's name is shown as it is, never read as markup.
    Messalert->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Arial"), 20);
    font.setBold(true);
    Messalert->setFont(font);
    QPalette colours = Messalert->palette();
    colours.setColor(QPalette::WindowText, QColor(QStringLiteral("darkred")));
    colours.setColor(QPalette::Window, QColor(QStringLiteral("white")));
    Messalert->setPalette(colours);
    Messalert->setAutoFillBackground(true);
    Messalert->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The label, as wide as its text, centred, 80 pixels from the top; the window asks
    // for 80 pixels below it as well.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 80, 0, 80);
    layout->setSpacing(0);
    layout->addWidget(Messalert, 0, Qt::AlignHCenter | Qt::AlignTop);

    resize(800, 200);
}

void AlertWindow::showAlert(const QString& cartename) {
    Messalert->setText(tr("Mettre à jour la carte : %1").arg(cartename));
    show();
}

void AlertWindow::showText(const QString& text) {
    Messalert->setText(text);
    Messalert->adjustSize();
    resize(std::max(width(), Messalert->width() + 40), std::max(height(), Messalert->height() + 160));
    show();
}

void AlertWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

} // namespace orvelin
