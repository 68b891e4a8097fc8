// A constant label in French, its first word carrying an accent.
const char* label = "Répertoire des applications";
