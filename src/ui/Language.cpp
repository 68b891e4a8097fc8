#include "ui/Language.h"

#include "ui/QtFrench.h"
#include "workspace/messages/Message.h"

#include <QCoreApplication>
#include <QTranslator>

#include <iostream>

namespace orvelin {

void useRunLanguage() {
    if (currentLanguage() != Language::English) {
        useFrenchQtTexts();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("orvelinEnglish");
    if (!app || app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return;
    QLocale::setDefault(shownLocale());
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    // Built into the program's resources (src/CMakeLists.txt): a run without it is a
    // broken build, said once; the window then shows its French texts.
    if (translator->load(QStringLiteral(":/i18n/orvelin_en.qm")))
        QCoreApplication::installTranslator(translator);
    else
        std::cerr << "orvelin: the English translation is missing from the program" << std::endl;
}

QLocale shownLocale() {
    return currentLanguage() == Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                  : QLocale(QLocale::French, QLocale::France);
}

} // namespace orvelin
