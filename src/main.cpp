#include "app/AnswerOutput.h"
#include "app/CommandLine.h"
#include "app/StartupValues.h"
#include "ui/Session.h"
#include "workspace/messages/Message.h"

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Qt's messages while the application object starts are held back: a start that fails
// (no display, a platform that cannot start) ends with the tool's message alone,
// rather than Qt's English ones and an abort.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> g_held;

void holdWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        orvelin::showAnswer({}, orvelin::messageText(orvelin::Msg::NoDisplay), true);
        std::_Exit(1);
    }
    g_held.push_back({type, context.category ? context.category : "", text});
}

} // namespace

int main(int argc, char* argv[]) {
    // The language of every message, from ORVELIN_LANGUE, read once before anything is said.
    orvelin::currentLanguage();
    // Before the application object: --help and --version need no display.
    if (const auto status = orvelin::answerProcessCommandLine(argc, argv))
        return *status;
    const QtMessageHandler previous = qInstallMessageHandler(holdWhileStarting);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& m : g_held)
        previous(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
    g_held.clear();

    app.setQuitOnLastWindowClosed(false);
    orvelin::Session session(orvelin::computeStartupValues(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String())));
    QObject::connect(&session, &orvelin::Session::finished, &app, &QCoreApplication::exit);
    session.start();
    return app.exec();
}
