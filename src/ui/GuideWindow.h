#pragma once
// The window "Guide d'utilisation": the user's guide (a Markdown file, its pictures in
// images/ beside it) shown inside the tool, with its table of contents as links to its
// headings, a search field, and links to web pages handed to the desktop's browser.
// Nothing but the tool itself is needed to read it, on every system.

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace orvelin {

class GuideWindow : public QWidget {
    Q_OBJECT
public:
    // guideFile: the installed guide.md (UTF-8 path, either form of separators).
    explicit GuideWindow(const QString& guideFile, QWidget* parent = nullptr);

    // Shows the window (reading the guide when it has changed since it was read, or
    // could not be read then), brings it to the front and gives it the focus. Closing
    // only hides it: its size, place and scroll position stay for the next opening.
    void showGuide();

    // Looks for the search field's text after (or before) the current place, going on
    // from the other end of the guide when there is none that way.
    void findNext();
    void findPrevious();
    // Moves to the heading whose anchor is `name` (as the table of contents names it).
    // False when no heading has that anchor.
    bool goToAnchor(const QString& name);

    // The anchor a heading gets from its text, as the guide's table of contents writes its
    // links: lower case, every character other than a letter, a digit, "_", "-" or a space
    // left out, each space turned into "-".
    static QString headingAnchor(const QString& headingText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    // Each picture drawn no wider than the text field, its proportions kept.
    void fitPictures();
    void showFailure(const QString& text);
    void find(bool backward);
    void linkClicked(const QUrl& url);
    void setStatus(const QString& text, bool error);

    QString m_guideFile;
    // When the text shown was read: the file's last change then (unset: not read).
    std::filesystem::file_time_type m_loadedStamp{};
    bool m_loaded = false;
    // The pictures of the text shown: where each is, and its own size.
    QList<std::pair<int, QSize>> m_pictures;

    QLineEdit* m_search = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_message = nullptr;
    QTextBrowser* m_text = nullptr;
};

} // namespace orvelin
