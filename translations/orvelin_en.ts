<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>orvelin::AlertWindow</name>
    <message>
        <source>===&gt;  MESSAGE IMPORTANT &lt;===</source>
        <translation>===&gt;  IMPORTANT MESSAGE &lt;===</translation>
    </message>
    <message>
        <source>Mettre à jour la carte : %1</source>
        <translation>Update the board: %1</translation>
    </message>
</context>
<context>
    <name>orvelin::FormMain</name>
    <message>
        <source>Fichier de l&apos;exe de l&apos;IDE Arduino ?</source>
        <translation>Arduino IDE executable file?</translation>
    </message>
    <message>
        <source>Fichier de l&apos;exe de l&apos;IDE Arduino : </source>
        <translation>Arduino IDE executable file: </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Chemin complet à copier depuis la ligne &quot;Cible&quot; dans &quot;Propriétés&quot; de l&apos;icone de l&apos;IDE Arduino sur le bureau</source>
        <translation>Full path to copy from the &quot;Target&quot; line in the &quot;Properties&quot; of the Arduino IDE&apos;s icon on the desktop</translation>
    </message>
    <message>
        <source>Fichier &apos;arduino-cli.yaml&apos; utilisé par l&apos;IDE Arduino ?</source>
        <translation>&apos;arduino-cli.yaml&apos; file used by the Arduino IDE?</translation>
    </message>
    <message>
        <source>Fichier pref. de l&apos;IDE Arduino : </source>
        <translation>Arduino IDE pref. file: </translation>
    </message>
    <message>
        <source>Répertoire des dossiers de versions de cartes ?</source>
        <translation>Folder of the board-version folders?</translation>
    </message>
    <message>
        <source>Répertoire des versions de cartes : </source>
        <translation>Board versions folder: </translation>
    </message>
    <message>
        <source>Les 3 questions ci-dessus ne sont posées que lors de la première utilisation de ce programme</source>
        <translation>The 3 questions above are asked only the first time this program is used</translation>
    </message>
    <message>
        <source>Répertoire des applications</source>
        <translation>Applications folder</translation>
    </message>
    <message>
        <source>Entrer le nom du programme (sans .ino)</source>
        <translation>Enter the program&apos;s name (without .ino)</translation>
    </message>
    <message>
        <source>Choix de la version de carte à utiliser</source>
        <translation>Board version to use</translation>
    </message>
    <message>
        <source>Oui</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Non</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Valider</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Orvelin : Création ou modification d&apos;un programme Arduino</source>
        <translation>Orvelin: creating or changing an Arduino program</translation>
    </message>
    <message>
        <source>opération sur les fichiers impossible : %1</source>
        <translation>file operation failed: %1</translation>
    </message>
    <message>
        <source>opération impossible sur %1 : %2</source>
        <translation>operation failed on %1: %2</translation>
    </message>
    <message>
        <source>mémoire insuffisante</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>erreur inattendue</source>
        <translation>unexpected error</translation>
    </message>
    <message>
        <source>Erreur : %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Nouvelle version de l&apos;IDE Arduino trouvée, proposée ci-dessus : OK pour l&apos;enregistrer, Annuler pour laisser tout comme avant</source>
        <translation>New version of the Arduino IDE found, offered above: OK to save it, Cancel to leave everything as it was</translation>
    </message>
    <message>
        <source>Changer un paramètre puis OK pour enregistrer ; Annuler laisse tout comme avant</source>
        <translation>Change a setting, then OK to save; Cancel leaves everything as it was</translation>
    </message>
    <message>
        <source>Un paramètre ne tient plus</source>
        <translation>One setting no longer holds</translation>
    </message>
    <message>
        <source>%1 paramètres ne tiennent plus</source>
        <translation>%1 settings no longer hold</translation>
    </message>
    <message>
        <source>%1 (détail en info-bulle) : %2</source>
        <translation>%1 (details in the tooltip): %2</translation>
    </message>
    <message>
        <source>%1 (détail en info-bulle)</source>
        <translation>%1 (details in the tooltip)</translation>
    </message>
    <message>
        <source>Une variable d&apos;environnement ARDUINO_* est définie</source>
        <translation>One ARDUINO_* environment variable is set</translation>
    </message>
    <message>
        <source>%1 variables d&apos;environnement ARDUINO_* sont définies</source>
        <translation>%1 ARDUINO_* environment variables are set</translation>
    </message>
    <message>
        <source>, une variable ARDUINO_* définie</source>
        <translation>, one ARDUINO_* variable set</translation>
    </message>
    <message>
        <source>, %1 variables ARDUINO_* définies</source>
        <translation>, %1 ARDUINO_* variables set</translation>
    </message>
    <message>
        <source>Entrer le nom de la nouvelle version de carte</source>
        <translation>Enter the name of the new board version</translation>
    </message>
    <message>
        <source>impossible de supprimer %1 : c&apos;est un dossier</source>
        <translation>cannot delete %1: it is a folder</translation>
    </message>
    <message>
        <source>impossible de supprimer %1 : %2</source>
        <translation>cannot delete %1: %2</translation>
    </message>
    <message>
        <source>Paramètres enregistrés dans : %1</source>
        <translation>Settings saved in: %1</translation>
    </message>
    <message>
        <source>Choisir dans ce cas un autre nom pour cette application</source>
        <translation>Then choose another name for this application</translation>
    </message>
    <message>
        <source>impossible de savoir si %1 existe : %2</source>
        <translation>cannot tell whether %1 exists: %2</translation>
    </message>
    <message>
        <source>(Paramètres ci-dessus issus de %1</source>
        <translation>(Settings above taken from %1</translation>
    </message>
    <message>
        <source>Le nom du programme doit avoir plus de 3 caractères</source>
        <translation>The program&apos;s name must have more than 3 characters</translation>
    </message>
    <message>
        <source>Ce programme existe déjà, voulez-vous le modifier ?</source>
        <translation>This program already exists, do you want to change it?</translation>
    </message>
    <message>
        <source>Ceci est un nouveau programme</source>
        <translation>This is a new program</translation>
    </message>
    <message>
        <source>Orvelin permet de créer un programme arduino encapsulé.
C&apos;est à dire que les cartes et librairies utilisées resteront les mêmes tout au long de
la maintenance de ce programme sous réserve de ne pas les avoir mis à jour.

Le répertoire des applications proposé est le dernier utilisé. Pour en changer il suffit
de cliquer sur le bouton &apos;Répertoire des applications&apos; et d&apos;en choisir un nouveau.

Si c&apos;est un nouveau programme, le dossier et le programme &apos;.ino&apos; sont automatiquement créés
et la main est passée automatiquement à l&apos;IDE Arduino. 
Si une nouvelle version de carte est choisie, le répertoire de cette version est automatiquement
créé mais il faudra installer cette carte dès le lancement de l&apos;IDE Arduino.

Si c&apos;est une modif de programme (celui-ci existe donc dans le répertoire des applications) 
et la main est passé automatiquement à l&apos;explorateur de fichiers pour choisir la version 
du programme que l&apos;on souhaite modifier. 

Le dossier &apos;Docs&apos; du répertoire de ce programme contient les différentes versions du programme
ainsi que tous les documents nécessaires (Schémas,photos d&apos;écran, doc utilisateur... etc).

Les chemins d&apos;accès aux librairies et au cartes utilisées par le programme sont stockés dans
un fichier Fiparam.json créé à la première utilisation d&apos;Orvelin. 
Celui-ci peut être effacé, si on le souhaite, par la fonction &apos;RAZ param&apos; du menu.

Pour conserver l&apos;intégrité et le bon fonctionnement des programmes encapsulés, il faut passer
systématiquement par &apos;Orvelin&apos; pour les modifier et les téléverser dans leur carte.
</source>
        <translation>Orvelin creates a self-contained Arduino program.
That is, the boards and libraries it uses stay the same throughout the
maintenance of the program, as long as they have not been updated.

The applications folder offered is the last one used. To change it, click
the &apos;Applications folder&apos; button and choose a new one.

For a new program, the folder and the &apos;.ino&apos; program are created automatically
and the Arduino IDE takes over automatically.
If a new board version is chosen, the folder of that version is created automatically,
but the board must be installed as soon as the Arduino IDE starts.

For a change to a program (it then exists in the applications folder),
the file manager takes over automatically to choose the version
of the program to change.

The &apos;Docs&apos; folder of the program&apos;s folder holds the program&apos;s versions
and every document it needs (diagrams, screenshots, user documentation, etc.).

The paths to the libraries and boards the program uses are kept in
a Fiparam.json file made the first time Orvelin is used.
It may be deleted, if wished, with &apos;Delete the settings file&apos; in the menu.

To keep the self-contained programs whole and working, always go
through &apos;Orvelin&apos; to change them and upload them to their board.
</translation>
    </message>
    <message>
        <source> Orvelin

Prog développé sous C++ 
et compilé par GCC avec CMake et Qt 6

Author : l&apos;équipe Orvelin 
Tests : l&apos;équipe Orvelin
Pour :  l&apos;équipe Orvelin
Créé le 24 février 2025
Modifié le 09 Janvier 2026

</source>
        <translation> Orvelin

Program written in C++
and compiled by GCC with CMake and Qt 6

Author: the Orvelin team
Tests: the Orvelin team
For: the Orvelin team
Created on 24 February 2025
Changed on 9 January 2026

</translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Versions de cartes et programmes…</source>
        <translation>Board versions and programs…</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Param</source>
        <translation>Param</translation>
    </message>
    <message>
        <source>Modifier les paramètres…</source>
        <translation>Change the settings…</translation>
    </message>
    <message>
        <source>Effacer fichier paramètres</source>
        <translation>Delete the settings file</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Guide d&apos;utilisation</source>
        <translation>User&apos;s guide</translation>
    </message>
    <message>
        <source>A propos</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Infos</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Erreur : taper d&apos;abord le nom d&apos;un programme existant, puis « Fichier » → « Historique… »</source>
        <translation>Error: first type the name of an existing program, then “File” → “History…”</translation>
    </message>
    <message>
        <source>Erreur : le programme « %1 » n&apos;est pas dans le répertoire des applications</source>
        <translation>Error: the program “%1” is not in the applications folder</translation>
    </message>
    <message>
        <source>Écrire d&apos;abord le nom du programme, puis choisir de nouveau « Écrire le profil de construction… ».</source>
        <translation>First write the program&apos;s name, then choose “Write the build profile…” again.</translation>
    </message>
    <message>
        <source>Erreur : saisir dans le champ du nom le programme à partager</source>
        <translation>Error: type the program to share in the name field</translation>
    </message>
    <message>
        <source>Erreur : saisir dans le champ du nom le nom du nouveau programme</source>
        <translation>Error: type the new program&apos;s name in the name field</translation>
    </message>
    <message>
        <source>Historique…</source>
        <translation>History…</translation>
    </message>
    <message>
        <source>Écrire le profil de construction…</source>
        <translation>Write the build profile…</translation>
    </message>
    <message>
        <source>Partager le programme…</source>
        <translation>Share the program…</translation>
    </message>
    <message>
        <source>Importer un programme partagé…</source>
        <translation>Import a shared program…</translation>
    </message>
</context>
<context>
    <name>orvelin::GuideWindow</name>
    <message>
        <source>Guide d&apos;utilisation</source>
        <translation>User&apos;s guide</translation>
    </message>
    <message>
        <source>Rechercher :</source>
        <translation>Search:</translation>
    </message>
    <message>
        <source>un mot du guide (Ctrl+F)</source>
        <translation>a word of the guide (Ctrl+F)</translation>
    </message>
    <message>
        <source>Précédent</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Occurrence précédente (Maj+F3)</source>
        <translation>Previous match (Shift+F3)</translation>
    </message>
    <message>
        <source>Suivant</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Occurrence suivante (Entrée, F3)</source>
        <translation>Next match (Enter, F3)</translation>
    </message>
    <message>
        <source>Erreur : %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>« %1 » introuvable dans le guide</source>
        <translation>“%1” not found in the guide</translation>
    </message>
    <message>
        <source>Reprise depuis la fin du guide</source>
        <translation>Went on from the end of the guide</translation>
    </message>
    <message>
        <source>Reprise depuis le début du guide</source>
        <translation>Went on from the start of the guide</translation>
    </message>
    <message>
        <source>Section introuvable : %1</source>
        <translation>Section not found: %1</translation>
    </message>
    <message>
        <source>Lien non suivi : %1</source>
        <translation>Link not followed: %1</translation>
    </message>
</context>
<context>
    <name>orvelin::HistoryWindow</name>
    <message>
        <source>Historique de « %1 »</source>
        <translation>History of “%1”</translation>
    </message>
    <message>
        <source>États de la configuration du programme, du plus récent au plus ancien</source>
        <translation>States of the program&apos;s configuration, newest first</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Gardé dans</source>
        <translation>Kept in</translation>
    </message>
    <message>
        <source>Version de carte</source>
        <translation>Board version</translation>
    </message>
    <message>
        <source>Dossier du programme</source>
        <translation>Program folder</translation>
    </message>
    <message>
        <source>Ce que « Restaurer » changerait</source>
        <translation>What “Restore” would change</translation>
    </message>
    <message>
        <source>Restaurer</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Faire le ménage</source>
        <translation>Clean up</translation>
    </message>
    <message>
        <source>ne garder que les</source>
        <translation>keep only the</translation>
    </message>
    <message>
        <source>plus récentes de chaque fichier</source>
        <translation>newest of each file</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1 : %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Choisir d&apos;abord un état dans la liste.</source>
        <translation>First choose a state in the list.</translation>
    </message>
    <message>
        <source>C&apos;est l&apos;état actuel : choisir un état plus ancien dans la liste.</source>
        <translation>This is the current state: choose an older state in the list.</translation>
    </message>
    <message>
        <source>Cet état est illisible : il ne peut pas être restauré.</source>
        <translation>This state is unreadable: it cannot be restored.</translation>
    </message>
</context>
<context>
    <name>orvelin::OverviewWindow</name>
    <message>
        <source>Versions de cartes et programmes</source>
        <translation>Board versions and programs</translation>
    </message>
    <message>
        <source>Versions de cartes</source>
        <translation>Board versions</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Plateformes</source>
        <translation>Platforms</translation>
    </message>
    <message>
        <source>Taille</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Programmes</source>
        <translation>Programs</translation>
    </message>
    <message>
        <source>IDE</source>
        <translation>IDE</translation>
    </message>
    <message>
        <source>Mettre à la corbeille</source>
        <translation>Move to the trash</translation>
    </message>
    <message>
        <source>Ouvrir le dossier</source>
        <translation>Open the folder</translation>
    </message>
    <message>
        <source>Programme</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Version de carte</source>
        <translation>Board version</translation>
    </message>
    <message>
        <source>Dernière version du croquis</source>
        <translation>Latest version of the sketch</translation>
    </message>
    <message>
        <source>Aucun programme n&apos;utilise %1.</source>
        <translation>No program uses %1.</translation>
    </message>
    <message>
        <source>Programmes qui utilisent %1 : %2</source>
        <translation>Programs that use %1: %2</translation>
    </message>
    <message>
        <source>un lien : sa taille et la corbeille ne concernent que le lien</source>
        <translation>a link: its size and the trash concern the link alone</translation>
    </message>
    <message>
        <source>aucun programme</source>
        <translation>no program</translation>
    </message>
    <message>
        <source>oui</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>aucune</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Erreur : %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Calcul des tailles…</source>
        <translation>Counting the sizes…</translation>
    </message>
    <message>
        <source>%1 (au moins)</source>
        <translation>%1 (at least)</translation>
    </message>
    <message>
        <source>%1 octets sur le disque, %2 entrées%3</source>
        <translation>%1 bytes on the disk, %2 entries%3</translation>
    </message>
    <message>
        <source>, %1 illisibles</source>
        <translation>, %1 unreadable</translation>
    </message>
    <message>
        <source>calcul en cours</source>
        <translation>still counting</translation>
    </message>
    <message>
        <source>Calcul des tailles : %1 / %2</source>
        <translation>Counting the sizes: %1 / %2</translation>
    </message>
    <message>
        <source>Choisir d&apos;abord une version de carte dans la liste.</source>
        <translation>First choose a board version in the list.</translation>
    </message>
    <message>
        <source>Refusé : la version de carte « %1 » est utilisée par le programme %2.</source>
        <translation>Refused: the board version “%1” is used by the program %2.</translation>
    </message>
    <message>
        <source>Refusé : la version de carte « %1 » est utilisée par les programmes %2.</source>
        <translation>Refused: the board version “%1” is used by the programs %2.</translation>
    </message>
    <message>
        <source>Refusé : la version de carte « %1 » est celle que nomme maintenant la configuration de l&apos;IDE Arduino.</source>
        <translation>Refused: the board version “%1” is the one the Arduino IDE&apos;s configuration names now.</translation>
    </message>
    <message>
        <source>Mettre la version de carte « %1 » (%2) à la corbeille ?</source>
        <translation>Move the board version “%1” (%2) to the trash?</translation>
    </message>
    <message>
        <source>taille en cours de calcul</source>
        <translation>size still being counted</translation>
    </message>
    <message>
        <source>Attention : la copie de configuration de %1 est illisible ; la version de carte qu&apos;elle utilise n&apos;est pas connue.</source>
        <translation>Warning: the configuration copy of %1 is unreadable; the board version it uses is not known.</translation>
    </message>
    <message>
        <source>Elle pourra être restaurée depuis la corbeille.</source>
        <translation>It can be restored from the trash.</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Choisir d&apos;abord un programme dans la liste.</source>
        <translation>First choose a program in the list.</translation>
    </message>
    <message>
        <source>Erreur : calcul des tailles : %1</source>
        <translation>Error: counting the sizes: %1</translation>
    </message>
    <message>
        <source>Historique…</source>
        <translation>History…</translation>
    </message>
    <message>
        <source>Écrire le profil…</source>
        <translation>Write the profile…</translation>
    </message>
</context>
<context>
    <name>orvelin::ProfileBoardDialog</name>
    <message>
        <source>Profil de construction</source>
        <translation>Build profile</translation>
    </message>
    <message>
        <source>Carte du profil « %1 » du programme « %2 » (sketch.yaml, pour « arduino-cli compile --profile ») :</source>
        <translation>Board of the profile “%1” of the program “%2” (sketch.yaml, for “arduino-cli compile --profile”):</translation>
    </message>
    <message>
        <source>%1  (%2)</source>
        <translation>%1  (%2)</translation>
    </message>
    <message>
        <source>Écrire le profil</source>
        <translation>Write the profile</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>orvelin::Session</name>
    <message>
        <source>Fichier de paramètres inutilisable : %1 (%2)</source>
        <translation>Unusable settings file: %1 (%2)</translation>
    </message>
</context>
</TS>
