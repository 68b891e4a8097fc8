#include "ui/Session.h"

#include "settings/ParamFile.h"
#include "ui/AlertWindow.h"
#include "ui/FormMain.h"
#include "ui/Language.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Trace.h"

#include <iostream>

namespace orvelin {
namespace {

QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

Session::Session(const StartupValues& values) : m_values(values) {}

Session::~Session() {
    delete m_main.data();
    delete m_alert.data();
}

FormMain* Session::mainWindow() const {
    return m_main;
}

AlertWindow* Session::alertWindow() const {
    return m_alert;
}

void Session::start() {
    useRunLanguage();
    // The resource folder, the icon path, the date and the working folder were fixed
    // when the values were computed.
    trace("LocActu = " + shownPath(m_values.LocActu));

    // The windows, the menu bar and every control, hidden.
    m_main = new FormMain(m_values);
    m_alert = new AlertWindow();
    m_main->setAlertWindow(m_alert);
    m_main->createMenus();
    m_main->createControls();
    connect(m_main, &FormMain::runEnded, this, &Session::finished);
    connect(m_alert, &AlertWindow::closed, this, [this] { emit finished(0); });

    FormMain& w = *m_main;
    w.state().FiParam = m_values.FiParam;

    // Relative paths of the file are taken from the folder it lies in, where the tool
    // started: the IDE, which reads them from its own working folder, gets them absolute.
    const ParamLoad load = loadParamForUse(toFsPath(w.state().FiParam), m_values.LocActu);
    switch (load.outcome) {
    case ParamLoad::Outcome::Loaded:
        trace(load.trace);
        w.showSavedSettings(load.param);
        w.showSettingsCheck();
        break;
    case ParamLoad::Outcome::Missing:
        w.showFirstUse();
        break;
    case ParamLoad::Outcome::Unusable: {
        // Started as on first use; the file stays as it is until new settings are saved.
        const QString message = tr("Fichier de paramètres inutilisable : %1 (%2)")
                                    .arg(q(shownPath(w.state().FiParam)), q(load.reason));
        std::cerr << message.toStdString() << std::endl;
        w.showFirstUse();
        w.showMessage(message);
        break;
    }
    }
    // A change that a killed run left half-made is taken back before anything else.
    if (const std::string recovered = recoverInterruptedChange(); !recovered.empty()) {
        std::cerr << recovered << std::endl;
        if (!w.hasMessage())
            w.showMessage(q(recovered));
    }
    w.show();
}

} // namespace orvelin
