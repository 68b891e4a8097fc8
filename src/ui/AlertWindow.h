#pragma once
// The separate alert window that reminds the user to install a new board version.

#include <QWidget>

class QLabel;

namespace orvelin {

class AlertWindow : public QWidget {
    Q_OBJECT
public:
    AlertWindow();

    // Sets the message to "Mettre à jour la carte : " followed by cartename, and shows it.
    void showAlert(const QString& cartename);
    // Sets the message to text as it is (lines of what to install) and shows it.
    void showText(const QString& text);
    QLabel* Messalert = nullptr;

signals:
    // The user closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace orvelin
