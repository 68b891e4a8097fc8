// Returns a French sentence written in place, without accents or guillemets.
std::string problem() {
    return "Le nom est vide";
}
