/*
 * Answers the command line first, and builds the application and its session only when no exit
 * status comes back.
 */
#include "app/AnswerOutput.h"
#include "app/CommandLine.h"
#include "app/StartupValues.h"
#include "ui/Session.h"

#include <QApplication>

#include <sstream>

int main(int argc, char* argv[]) {
    // Before the application object: --help and --version need no display.
    std::ostringstream out, err;
    if (const auto status = orvelin::answerCommandLine({argv + 1, argv + argc}, out, err)) {
        orvelin::showAnswer(out.str(), err.str(), *status != 0);
        return *status;
    }
    QApplication app(argc, argv);
    // Closing the last window must not end the run; the session's finished signal does.
    app.setQuitOnLastWindowClosed(false);
    // The folder passes as UTF-16, so non-ASCII letters survive in any locale.
    orvelin::Session session(orvelin::computeStartupValues(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String())));
    QObject::connect(&session, &orvelin::Session::finished, &app, &QCoreApplication::exit);
    session.start();
    return app.exec();
}
