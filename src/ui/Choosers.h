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
};

// The toolkit's own dialogs: no title, no filter, no preset folder; hidden entries shown.
class DialogChoosers final : public Choosers {
public:
    QString chooseFile(QWidget* parent) override;
    QString chooseFolder(QWidget* parent) override;
};

} // namespace orvelin
