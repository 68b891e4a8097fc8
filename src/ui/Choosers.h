#pragma once
// The standard file and folder choosers, behind a seam that tests answer.

#include <QString>

class QWidget;

namespace orvelin {

class Choosers {
public:
    virtual ~Choosers() = default;
    // An existing file, or an empty text when the user cancels. "/" separators.
    virtual QString chooseFile(QWidget* parent) = 0;
    // A folder, or an empty text when the user cancels. "/" separators.
    virtual QString chooseFolder(QWidget* parent) = 0;
    // A file to write, suggestedName offered; an empty text when the user cancels. The
    // chooser asks before an existing file is named. "/" separators.
    virtual QString chooseSaveFile(QWidget* parent, const QString& suggestedName) = 0;
};

// The toolkit's own dialogs: no title, no filter, no preset folder; hidden entries shown.
class DialogChoosers final : public Choosers {
public:
    QString chooseFile(QWidget* parent) override;
    QString chooseFolder(QWidget* parent) override;
    QString chooseSaveFile(QWidget* parent, const QString& suggestedName) override;
};

} // namespace orvelin
