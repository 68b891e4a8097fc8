#include <QWidget>
// A window's file: its words go through tr().
const char* title = "Fenêtre principale";
