// A one-word literal between guillemets, with no accented letter in it.
const char* option = "« option »";
