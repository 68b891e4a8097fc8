#include "ui/FormMain.h"

#include "ui/GuideWindow.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace orvelin {
namespace {

// The page of explanations; the final empty line follows the last break.
const char* const kInfoText = QT_TRANSLATE_NOOP(
    "orvelin::FormMain",
    "Orvelin permet de créer un programme arduino encapsulé.\n"
    "C'est à dire que les cartes et librairies utilisées resteront les mêmes tout au long de\n"
    "la maintenance de ce programme sous réserve de ne pas les avoir mis à jour.\n"
    "\n"
    "Le répertoire des applications proposé est le dernier utilisé. Pour en changer il suffit\n"
    "de cliquer sur le bouton 'Répertoire des applications' et d'en choisir un nouveau.\n"
    "\n"
    "Si c'est un nouveau programme, le dossier et le programme '.ino' sont automatiquement créés\n"
    "et la main est passée automatiquement à l'IDE Arduino. \n"
    "Si une nouvelle version de carte est choisie, le répertoire de cette version est automatiquement\n"
    "créé mais il faudra installer cette carte dès le lancement de l'IDE Arduino.\n"
    "\n"
    "Si c'est une modif de programme (celui-ci existe donc dans le répertoire des applications) \n"
    "et la main est passé automatiquement à l'explorateur de fichiers pour choisir la version \n"
    "du programme que l'on souhaite modifier. \n"
    "\n"
    "Le dossier 'Docs' du répertoire de ce programme contient les différentes versions du programme\n"
    "ainsi que tous les documents nécessaires (Schémas,photos d'écran, doc utilisateur... etc).\n"
    "\n"
    "Les chemins d'accès aux librairies et au cartes utilisées par le programme sont stockés dans\n"
    "un fichier Fiparam.json créé à la première utilisation d'Orvelin. \n"
    "Celui-ci peut être effacé, si on le souhaite, par la fonction 'RAZ param' du menu.\n"
    "\n"
    "Pour conserver l'intégrité et le bon fonctionnement des programmes encapsulés, il faut passer\n"
    "systématiquement par 'Orvelin' pour les modifier et les téléverser dans leur carte.\n");

// The about box. It is taller than its window on purpose: the block is
// centred and cut evenly, so that the lines in the middle are the ones seen.
const char* const kAboutText = QT_TRANSLATE_NOOP(
    "orvelin::FormMain",
    " Orvelin\n"
    "\n"
    "Prog développé sous C++ \n"
    "et compilé par GCC avec CMake et Qt 6\n"
    "\n"
    "Author : l'équipe Orvelin \n"
    "Tests : l'équipe Orvelin\n"
    "Pour :  l'équipe Orvelin\n"
    "Créé le 24 février 2025\n"
    "Modifié le 09 Janvier 2026\n"
    "\n");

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

    QMenu* fichier = addMenu(tr("Fichier"), "MenuFichier");
    addEntry(fichier, tr("Versions de cartes et programmes…"), "AffVersions",
             &FormMain::AffVersions);
    addEntry(fichier, tr("Historique…"), "AffHistorique", &FormMain::AffHistorique);
    addEntry(fichier, tr("Écrire le profil de construction…"), "ExporterProfil",
             &FormMain::ExporterProfil);
    addEntry(fichier, tr("Partager le programme…"), "PartageProg", &FormMain::PartageProg);
    addEntry(fichier, tr("Importer un programme partagé…"), "ImportProg", &FormMain::ImportProg);
    fichier->addSeparator();
    addEntry(fichier, tr("Quitter"), "Quitter", &FormMain::Quitter);

    QMenu* param = addMenu(tr("Param"), "MenuParam");
    addEntry(param, tr("Modifier les paramètres…"), "ModifParam",
             &FormMain::ModifParam);
    watchCorrectionEntry(param->actions().constLast());
    addEntry(param, tr("Effacer fichier paramètres"), "RazParam", &FormMain::RazParam);

    QMenu* aide = addMenu(tr("Aide"), "MenuAide");
    addEntry(aide, tr("Guide d'utilisation"), "AffGuide", &FormMain::AffGuide);
    addEntry(aide, tr("A propos"), "AffAbout", &FormMain::AffAbout);
    addEntry(aide, tr("Infos"), "AffInfo", &FormMain::AffInfo);
}

// The user's guide, in a window of the tool's own; a guide that is not there (a build
// without it, a removed file) is said in that window.
void FormMain::AffGuide() {
    if (!m_guide)
        m_guide = new GuideWindow(QString::fromStdString(m_values.guideFile), this);
    m_guide->showGuide();
}

void FormMain::AffInfo() {
    const QSize client(660, 490);
    QDialog* dialog =
        fixedWindow(this, tr("Infos"), client, QPoint(360, 250), "PowderBlue");
    dialog->setObjectName(QStringLiteral("Infos"));
    QLabel* label = textLabel(dialog, tr(kInfoText), "InfoText");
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
        fixedWindow(this, tr("A propos"), client, QPoint(400, 300), "Yellow");
    dialog->setObjectName(QStringLiteral("APropos"));
    QLabel* label = textLabel(dialog, tr(kAboutText), "AboutText");
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label is as tall as the whole text and centred on the window, which cuts the
    // block evenly at the top and at the bottom.
    const int height = label->sizeHint().height();
    label->setGeometry(0, (client.height() - height) / 2, client.width(), height);
    dialog->show();
}

} // namespace orvelin
