// The catalogue is where French text belongs: nothing here is refused.
std::vector<CatalogueEntry> frenchCatalogue() {
    return {{Msg::FileMissing, "Erreur : fichier introuvable « {1} »"}};
}
