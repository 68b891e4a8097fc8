#include "ui/FormMain.h"

#include "workspace/platform/OpenPath.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace orvelin {
namespace {

// The page of explanations, line by line; the final empty line follows the last break.
const char* const kInfoLines[] = {
    "Orvelin permet de créer un programme arduino encapsulé.",
    "C'est à dire que les cartes et librairies utilisées resteront les mêmes tout au long de",
    "la maintenance de ce programme sous réserve de ne pas les avoir mis à jour.",
    "",
    "Le répertoire des applications proposé est le dernier utilisé. Pour en changer il suffit",
    "de cliquer sur le bouton 'Répertoire des applications' et d'en choisir un nouveau.",
    "",
    "Si c'est un nouveau programme, le dossier et le programme '.ino' sont automatiquement créés",
    "et la main est passée automatiquement à l'IDE Arduino. ",
    "Si une nouvelle version de carte est choisie, le répertoire de cette version est "
    "automatiquement",
    "créé mais il faudra installer cette carte dès le lancement de l'IDE Arduino.",
    "",
    "Si c'est une modif de programme (celui-ci existe donc dans le répertoire des applications) ",
    "et la main est passé automatiquement à l'explorateur de fichiers pour choisir la version ",
    "du programme que l'on souhaite modifier. ",
    "",
    "Le dossier 'Docs' du répertoire de ce programme contient les différentes versions du "
    "programme",
    "ainsi que tous les documents nécessaires (Schémas,photos d'écran, doc utilisateur... etc).",
    "",
    "Les chemins d'accès aux librairies et au cartes utilisées par le programme sont stockés dans",
    "un fichier Fiparam.json créé à la première utilisation d'Orvelin. ",
    "Celui-ci peut être effacé, si on le souhaite, par la fonction 'RAZ param' du menu.",
    "",
    "Pour conserver l'intégrité et le bon fonctionnement des programmes encapsulés, il faut passer",
    "systématiquement par 'Orvelin' pour les modifier et les téléverser dans leur carte.",
    ""};

// The about box, line by line. It is taller than its window on purpose: the block is
// centred and cut evenly, so that the lines in the middle are the ones seen.
const char* const kAboutLines[] = {
    " Orvelin",
    "",
    "Prog développé sous C++ ",
    "et compilé par GCC avec CMake et Qt 6",
    "",
    "Author : l'équipe Orvelin ",
    "Tests : l'équipe Orvelin",
    "Pour :  l'équipe Orvelin",
    "Créé le 24 février 2025",
    "Modifié le 09 Janvier 2026",
    "",
    "",
};

template <std::size_t N> QString joinLines(const char* const (&lines)[N]) {
    QStringList list;
    for (const char* line : lines)
        list << QString::fromUtf8(line);
    return list.join(QLatin1Char('\n'));
}

// A modal child window of the main window: fixed client size, outer corner at a fixed
// screen position, one background colour, the main window's font. Deleted when closed.
QDialog* fixedWindow(FormMain* owner, const QString& title, QSize client, QPoint pos,
                     const char* background) {
    auto* dialog = new QDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setFont(owner->font());
    dialog->setStyleSheet(
        QStringLiteral("QDialog, QLabel { background-color: %1; }").arg(QLatin1String(background)));
    dialog->setFixedSize(client);
    dialog->move(pos);
    dialog->setModal(true);
    return dialog;
}

QLabel* textLabel(QDialog* dialog, const QString& text, const char* name) {
    auto* label = new QLabel(dialog);
    label->setObjectName(QLatin1String(name));
    label->setFont(dialog->font()); // under a style sheet the dialog's font is not inherited
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

void FormMain::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(font());
    // Menus and entries are named (objectName) after what they do, whatever their text.
    const auto addMenu = [&](const QString& title, const char* name) {
        QMenu* menu = bar->addMenu(title);
        menu->setObjectName(QLatin1String(name));
        menu->setFont(font()); // a drop-down is a window of its own: it inherits nothing
        menu->setTearOffEnabled(false);
        return menu;
    };
    const auto addEntry = [&](QMenu* menu, const QString& text, const char* name,
                              void (FormMain::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { guarded(handler); });
    };

    QMenu* fichier = addMenu(QStringLiteral("Fichier"), "MenuFichier");
    addEntry(fichier, QStringLiteral("Versions de cartes et programmes…"), "AffVersions",
             &FormMain::AffVersions);
    addEntry(fichier, tr("Écrire le profil de construction…"), "ExporterProfil",
             &FormMain::ExporterProfil);
    addEntry(fichier, tr("Partager le programme…"), "PartageProg", &FormMain::PartageProg);
    addEntry(fichier, tr("Importer un programme partagé…"), "ImportProg", &FormMain::ImportProg);
    fichier->addSeparator();
    addEntry(fichier, QStringLiteral("Quitter"), "Quitter", &FormMain::Quitter);

    QMenu* param = addMenu(QStringLiteral("Param"), "MenuParam");
    addEntry(param, QStringLiteral("Modifier les paramètres…"), "ModifParam",
             &FormMain::ModifParam);
    watchCorrectionEntry(param->actions().constLast());
    addEntry(param, QStringLiteral("Effacer fichier paramètres"), "RazParam", &FormMain::RazParam);

    QMenu* aide = addMenu(QStringLiteral("Aide"), "MenuAide");
    addEntry(aide, QStringLiteral("Guide d'utilisation"), "AffGuide", &FormMain::AffGuide);
    addEntry(aide, QStringLiteral("A propos"), "AffAbout", &FormMain::AffAbout);
    addEntry(aide, QStringLiteral("Infos"), "AffInfo", &FormMain::AffInfo);
}

// The user's guide, in the desktop's program for it; a guide that is not there (a
// build without it, a removed file) is said in red like any failure.
void FormMain::AffGuide() {
    open_document(m_values.guideFile);
}

void FormMain::AffInfo() {
    const QSize client(660, 490);
    QDialog* dialog =
        fixedWindow(this, QStringLiteral("Infos"), client, QPoint(360, 250), "PowderBlue");
    dialog->setObjectName(QStringLiteral("Infos"));
    QLabel* label = textLabel(dialog, joinLines(kInfoLines), "InfoText");
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // As wide as the window, as tall as the text (its final empty line counts): equal
    // margins on both sides centre the block while its lines stay aligned on the left.
    const int spare = std::max(0, client.width() - label->sizeHint().width());
    label->setContentsMargins(spare / 2, 0, spare - spare / 2, 0);
    label->setGeometry(0, 0, client.width(), std::min(label->sizeHint().height(), client.height()));
    dialog->show();
}

void FormMain::AffAbout() {
    const QSize client(350, 150);
    QDialog* dialog =
        fixedWindow(this, QStringLiteral("A propos"), client, QPoint(400, 300), "Yellow");
    dialog->setObjectName(QStringLiteral("APropos"));
    QLabel* label = textLabel(dialog, joinLines(kAboutLines), "AboutText");
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label is as tall as the whole text and centred on the window, which cuts the
    // block evenly at the top and at the bottom.
    const int height = label->sizeHint().height();
    label->setGeometry(0, (client.height() - height) / 2, client.width(), height);
    dialog->show();
}

} // namespace orvelin
