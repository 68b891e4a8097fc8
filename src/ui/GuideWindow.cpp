/*
 * Shows a Markdown guide in a text browser, with search and links. Nothing is read at
 * construction: showGuide() calls load() when the text must be read, and load() fills the
 * document, gives the headings their anchors and records where the pictures are. Those recorded
 * positions let fitPictures() resize the pictures at load and at each change of the viewport's
 * size. Searches and links to headings share the browser's text cursor, so each goes on from where
 * the other left it. m_loaded is true only after a complete load, and find() does nothing without
 * it.
 */
#include "ui/GuideWindow.h"

#include "workspace/files/FileOps.h"
#include "workspace/platform/OpenPath.h"

#include <QColor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>

namespace orvelin {
namespace {

// The size of a first opening: room for the guide's pictures beside nothing else, within
// the screen.
QSize firstSize(const QWidget* window) {
    const QSize wanted(900, 720);
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    // Each side is limited on its own: with 1366x728 available, nine tenths is 1229x655, so the
    // window opens at 900x655.
    return wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
}

// The heading blocks of the document, each made an anchor named as the table of contents
// links to it. Markdown's import gives headings no anchor of their own. Two headings of the
// same text are told apart as the links do: the second gets "-1", the third "-2", ...
void anchorHeadings(QTextDocument* document) {
    // Counts the headings already met for each anchor, before any suffix is added.
    QHash<QString, int> seen;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block's length counts its end-of-block separator, so 1 means a heading without text:
        // there is nothing to carry an anchor.
        if (block.blockFormat().headingLevel() == 0 || block.length() <= 1)
            continue;
        QString anchor = GuideWindow::headingAnchor(block.text());
        // A missing key starts at 0 and the old value is returned: for "Notes" met twice, earlier
        // is 0 and then 1, giving "notes" and "notes-1".
        const int earlier = seen[anchor]++;
        if (earlier > 0)
            anchor += QLatin1Char('-') + QString::number(earlier);
        QTextCursor heading(block);
        // Selects the heading's text without the separator that ends the block.
        heading.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat named;
        named.setAnchor(true);
        named.setAnchorNames({anchor});
        // Merged rather than set, so that the heading keeps the size and weight the Markdown
        // import gave it.
        heading.mergeCharFormat(named);
    }
}

// The heading block whose anchor is `name`; an invalid block when there is none.
QTextBlock headingNamed(const QTextDocument* document, const QString& name) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0)
            continue;
        // The anchor sits in the character format of the heading's text, not in the block's
        // format, so the fragments have to be looked through.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && format.anchorNames().contains(name))
                return block;
        }
    }
    return {};
}

// The file's last change; unset when it cannot be known.
std::filesystem::file_time_type lastChange(const QString& file, bool& known) {
    // With an error code the call does not throw for a missing file; `known` then tells the caller
    // that the stamp means nothing.
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(toFsPath(file.toStdString()), ec);
    known = !ec;
    return stamp;
}

} // namespace

// Qt::Window makes this a window of its own even with a parent, which still owns it. The guide
// itself is not read here but at the first showGuide().
GuideWindow::GuideWindow(const QString& guideFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_guideFile(guideFile) {
    setObjectName(QStringLiteral("GuideUtilisation"));
    setWindowTitle(tr("Guide d'utilisation"));

    auto* searchLabel = new QLabel(tr("Rechercher :"), this);
    searchLabel->setObjectName(QStringLiteral("GuideSearchLabel"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("GuideSearch"));
    m_search->setPlaceholderText(tr("un mot du guide (Ctrl+F)"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    m_previous = new QPushButton(tr("Précédent"), this);
    m_previous->setObjectName(QStringLiteral("GuidePrevious"));
    m_previous->setToolTip(tr("Occurrence précédente (Maj+F3)"));
    m_previous->setAutoDefault(false);
    m_next = new QPushButton(tr("Suivant"), this);
    m_next->setObjectName(QStringLiteral("GuideNext"));
    m_next->setToolTip(tr("Occurrence suivante (Entrée, F3)"));
    m_next->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("GuideStatus"));
    // The status repeats what was searched for and the targets of links; as plain text, any markup
    // in them is shown as typed.
    m_status->setTextFormat(Qt::PlainText);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("GuideMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setStyleSheet(QStringLiteral("color: red;"));
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->hide();

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("GuideText"));
    // Every link is followed here: the table of contents inside the window, a web page in
    // the desktop's browser, nothing else.
    m_text->setOpenLinks(false);
    m_text->setOpenExternalLinks(false);
    connect(m_text, &QTextBrowser::anchorClicked, this, &GuideWindow::linkClicked);
    // The width that counts for the pictures is the viewport's, which also changes when a scroll
    // bar comes or goes, so its own resize events are watched.
    m_text->viewport()->installEventFilter(this);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_previous);
    searchRow->addWidget(m_next);
    searchRow->addWidget(m_status, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    // The message and the text have the same stretch because they take each other's place: load()
    // and showFailure() show one and hide the other.
    layout->addWidget(m_message, 1);
    layout->addWidget(m_text, 1);

    connect(m_search, &QLineEdit::returnPressed, this, &GuideWindow::findNext);
    // Once the field is edited, the highlight and the status belong to the earlier term, so both
    // go. The search itself waits for Enter, F3 or a button.
    connect(m_search, &QLineEdit::textEdited, this, [this] {
        setStatus({}, false);
        m_text->setExtraSelections({});
    });
    connect(m_next, &QPushButton::clicked, this, &GuideWindow::findNext);
    connect(m_previous, &QPushButton::clicked, this, &GuideWindow::findPrevious);

    const auto shortcut = [this](const QKeySequence& keys, const char* name) {
        auto* s = new QShortcut(keys, this);
        s->setObjectName(QLatin1String(name));
        // The keys work wherever the focus is in this window, in the search field as well as in
        // the text.
        s->setContext(Qt::WindowShortcut);
        return s;
    };
    connect(shortcut(QKeySequence::Find, "GuideFocusSearch"), &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    connect(shortcut(QKeySequence(Qt::Key_F3), "GuideFindNext"), &QShortcut::activated, this,
            &GuideWindow::findNext);
    connect(shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), "GuideFindPrevious"),
            &QShortcut::activated, this, &GuideWindow::findPrevious);
    connect(shortcut(QKeySequence(Qt::Key_Escape), "GuideClose"), &QShortcut::activated, this,
            &QWidget::close);

    resize(firstSize(this));
}

QString GuideWindow::headingAnchor(const QString& headingText) {
    // Dashes are not merged: "1. Copier & coller" loses "." and "&" but keeps its three spaces,
    // giving "1-copier--coller". Marks are kept so that an accent stored as a separate character
    // is not lost.
    QString anchor;
    for (const QChar c : headingText.toLower()) {
        if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
        else if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') ||
                 c == QLatin1Char('-'))
            anchor += c;
    }
    return anchor;
}

void GuideWindow::showGuide() {
    bool known = false;
    const auto stamp = lastChange(m_guideFile, known);
    // Any different stamp causes a new reading, an older one too, as when the file is replaced by
    // an earlier copy. An unknown stamp also goes through load(), which can then show why the file
    // cannot be read.
    if (!m_loaded || !known || stamp != m_loadedStamp)
        load();
    show();
    // Clears only the minimized state, so a maximized window stays maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void GuideWindow::load() {
    // Cleared first, so that leaving early on a failure keeps searches off and makes the next
    // showGuide() try again.
    m_loaded = false;
    const std::string path = m_guideFile.toStdString();
    std::string bytes;
    try {
        requireOpenable(path, OpenedKind::Document);
        bytes = readFileBytes(toFsPath(path));
    } catch (const std::exception& e) {
        // Said as the tool says any failure, with the same words as for any file.
        showFailure(tr("Erreur : %1").arg(QString::fromStdString(e.what())));
        return;
    }
    bool known = false;
    m_loadedStamp = lastChange(m_guideFile, known);

    // Pictures are named relative to the guide (images/...): they are looked for beside it.
    const QFileInfo guide(QDir::fromNativeSeparators(m_guideFile));
    // Set before the text, so that the browser can already find the pictures when it lays the
    // document out.
    m_text->setSearchPaths({guide.absolutePath()});
    m_text->setMarkdown(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The anchors and picture sizes are applied as edits of the document; without this they would
    // pile up as undo steps.
    m_text->document()->setUndoRedoEnabled(false);
    anchorHeadings(m_text->document());
    // Positions in the earlier text mean nothing in the new one.
    m_pictures.clear();
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            // Asks for the picture's own size, without decoding the whole image where the format
            // allows it. A missing or unreadable picture gives an invalid size and is left out of
            // the list, so fitPictures() does not touch it.
            const QSize size = QImageReader(guide.absolutePath() + QLatin1Char('/') + name).size();
            // An image format holds one character per picture.
            for (int i = 0; i < fragment.length(); ++i)
                if (size.isValid() && !size.isEmpty())
                    m_pictures.append({fragment.position() + i, size});
        }
    // Needed here because a new text does not by itself resize the viewport.
    fitPictures();
    m_text->setExtraSelections({});
    setStatus({}, false);

    m_message->clear();
    m_message->hide();
    m_text->show();
    for (QWidget* w : {static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_previous),
                       static_cast<QWidget*>(m_next)})
        w->setEnabled(true);
    // Set last, once the text, its anchors and its pictures are all in place.
    m_loaded = true;
}

bool GuideWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text->viewport() && event->type() == QEvent::Resize)
        fitPictures();
    // The event is passed on, not consumed, so the browser still does its own layout.
    return QWidget::eventFilter(watched, event);
}

void GuideWindow::fitPictures() {
    if (m_pictures.isEmpty())
        return;
    QTextDocument* document = m_text->document();
    // The room a block has: the field less the document's margins on both sides.
    const int room = std::max(
        32, m_text->viewport()->width() - 2 * static_cast<int>(document->documentMargin()) - 2);
    QTextCursor cursor(document);
    // Groups the changes so that the document is laid out again once, not after each picture. Only
    // formats change, no characters, so the recorded positions stay right.
    cursor.beginEditBlock();
    for (const auto& [position, size] : std::as_const(m_pictures)) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        // A picture is reduced but not enlarged. With a viewport of 600 and a margin of 4, room is
        // 600 - 8 - 2 = 590: a picture of 1180x400 becomes 590x200, and one of 300x100 keeps its
        // size.
        const int width = std::min(size.width(), room);
        // Skipping a picture already at its width also ends the cycle in which new sizes move the
        // scroll bar, which resizes the viewport and calls this method again.
        if (format.isValid() && qRound(format.width()) == width)
            continue;
        format.setWidth(width);
        // The width cannot be zero here: load() records only sizes that are valid and not empty.
        format.setHeight(static_cast<qreal>(size.height()) * width / size.width());
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
}

// Called by load() with m_loaded already false. Disabling the field and buttons does not stop the
// F3 shortcuts; the test of m_loaded in find() does.
void GuideWindow::showFailure(const QString& text) {
    m_text->clear();
    m_text->hide();
    m_message->setText(text);
    m_message->show();
    setStatus({}, false);
    for (QWidget* w : {static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_previous),
                       static_cast<QWidget*>(m_next)})
        w->setEnabled(false);
}

// Takes no argument, so the `checked` value sent by a button's clicked signal cannot be taken for
// the direction.
void GuideWindow::findNext() {
    find(false);
}

void GuideWindow::findPrevious() {
    find(true);
}

void GuideWindow::find(bool backward) {
    const QString term = m_search->text();
    if (!m_loaded || term.isEmpty()) {
        m_text->setExtraSelections({});
        setStatus({}, false);
        return;
    }
    QTextDocument* document = m_text->document();
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    // Starting from a selection, the search goes on after it, or before it when going backward. As
    // each match becomes the selection, pressing again moves to the next one. Case is ignored,
    // since no flag asks otherwise.
    QTextCursor found = document->find(term, m_text->textCursor(), flags);
    bool wrapped = false;
    if (found.isNull()) {
        // None that way: on from the other end of the guide.
        QTextCursor end(document);
        if (backward)
            end.movePosition(QTextCursor::End);
        found = document->find(term, end, flags);
        // With a single occurrence, a second search finds nothing further on, starts again from
        // the other end and reaches the same word, with the status saying so.
        wrapped = !found.isNull();
    }
    if (found.isNull()) {
        // The text cursor is left alone, so the next search starts from the same place.
        m_text->setExtraSelections({});
        setStatus(tr("« %1 » introuvable dans le guide").arg(term), true);
        return;
    }
    m_text->setTextCursor(found);
    m_text->ensureCursorVisible();
    // The word stands out while the focus stays in the search field, where the text's own
    // selection is drawn as that of an inactive field.
    QTextEdit::ExtraSelection mark;
    mark.cursor = found;
    mark.format.setBackground(QColor(255, 220, 0));
    mark.format.setForeground(QColor(Qt::black));
    // Replaces the whole list, so the mark of the earlier match goes.
    m_text->setExtraSelections({mark});
    if (!wrapped)
        setStatus({}, false);
    else
        setStatus(backward ? tr("Reprise depuis la fin du guide")
                           : tr("Reprise depuis le début du guide"),
                  false);
}

bool GuideWindow::goToAnchor(const QString& name) {
    const QTextBlock heading = headingNamed(m_text->document(), name);
    // Checked first because scrollToAnchor() does not report whether the anchor exists.
    if (!heading.isValid())
        return false;
    // The text cursor goes there too, so that a search goes on from the heading.
    m_text->setTextCursor(QTextCursor(heading));
    m_text->scrollToAnchor(name);
    return true;
}

void GuideWindow::linkClicked(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        try {
            // The encoded form keeps spaces and accents as percent escapes in what is handed over.
            open_url(url.toString(QUrl::FullyEncoded).toStdString());
            setStatus({}, false);
        } catch (const std::exception& e) {
            // A failure to open ends here as a status message; an exception must not leave a slot
            // called by Qt.
            setStatus(tr("Erreur : %1").arg(QString::fromStdString(e.what())), true);
        }
        return;
    }
    // Only a bare "#name" is a link inside the guide. "other.md#name" has a path and goes on to
    // the refusal below.
    if (scheme.isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        // Decoded because anchors are made from the heading's plain text: "#cr%C3%A9er" has to
        // match "créer".
        const QString name = url.fragment(QUrl::FullyDecoded);
        if (goToAnchor(name))
            setStatus({}, false);
        else
            setStatus(tr("Section introuvable : %1").arg(name), true);
        return;
    }
    // A file beside the guide would need another program: it is not opened.
    setStatus(tr("Lien non suivi : %1").arg(url.toString()), true);
}

void GuideWindow::setStatus(const QString& text, bool error) {
    m_status->setText(text);
    // An empty style sheet takes away the red left by an earlier error.
    m_status->setStyleSheet(error ? QStringLiteral("color: red;") : QString());
}

} // namespace orvelin
