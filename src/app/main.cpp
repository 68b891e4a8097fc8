#include "app/StartupValues.h"
#include "ui/Session.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    orvelin::Session session(orvelin::computeStartupValues(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String())));
    QObject::connect(&session, &orvelin::Session::finished, &app, &QCoreApplication::exit);
    session.start();
    return app.exec();
}
