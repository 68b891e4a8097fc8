#pragma once
// One run of the tool: start-up in its fixed order, then the windows until an ending.

#include "app/StartupValues.h"

#include <QObject>
#include <QPointer>

namespace orvelin {

class AlertWindow;
class FormMain;

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(const StartupValues& values);
    ~Session() override;

    // Builds the windows, loads the parameter file and shows the start mode's controls.
    void start();

    FormMain* mainWindow() const;
    AlertWindow* alertWindow() const;

signals:
    // The run is over, with this exit status.
    void finished(int exitCode);

private:
    StartupValues m_values;
    QPointer<FormMain> m_main;
    QPointer<AlertWindow> m_alert;
};

} // namespace orvelin
