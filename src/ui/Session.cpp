#include "ui/Session.h"

#include "ui/AlertWindow.h"
#include "ui/FormMain.h"
#include "workspace/Trace.h"

namespace orvelin {

Session::Session(const StartupValues& values) : m_values(values) {}

Session::~Session() {
    delete m_main.data();
    delete m_alert.data();
}

FormMain* Session::mainWindow() const { return m_main; }

AlertWindow* Session::alertWindow() const { return m_alert; }

void Session::start() {
    trace("LocActu = " + m_values.LocActu);
    m_main = new FormMain(m_values);
    m_alert = new AlertWindow();
    m_main->setAlertWindow(m_alert);
    m_main->createMenus();
    m_main->createControls();
    connect(m_main, &FormMain::runEnded, this, &Session::finished);
    connect(m_alert, &AlertWindow::closed, this, [this] { emit finished(0); });
    m_main->show();
}

} // namespace orvelin
