// Un commentaire en français : « pas un message », "avec des guillemets".
/* Un bloc « en français »
   sur deux lignes "avec des guillemets" */
const char quote = '"'; const char* name = "Planted.cpp";
const char* accented = "Fichier déjà là";
const char* words = "aucun dossier";
const char* escaped = "caf\xC3\xA9";
const std::size_t big = 1'000'000; const char* english = "the file was not found";
const char* slashes = "// not a comment"; /* "Erreur" in a comment */ const char* mark = "le verrou";
const char* lines = "first line\nPour la suite";
