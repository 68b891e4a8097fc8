#include "ui/CorrectionSnapshot.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace orvelin {
namespace {

// The text a control holds, for the controls whose text a correction may change.
QString heldText(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return {};
}

// Puts a text back, only when it changed: an entry field set to its own text would lose
// its selection and signal a change.
void putText(QWidget* control, const QString& text) {
    if (heldText(control) == text)
        return;
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
}

} // namespace

CorrectionSnapshot::CorrectionSnapshot(QWidget* client, const AppState& state, bool offeredPrograms)
    : m_state(state), m_offeredPrograms(offeredPrograms), m_focus(client->window()->focusWidget()) {
    for (QWidget* c : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        Control taken{c,
                      c->isVisible(),
                      c->geometry(),
                      heldText(c),
                      c->toolTip(),
                      c->isEnabled(),
                      c->focusPolicy(),
                      {}};
        // The window's own properties (its fixed place, ...); the toolkit's are its own.
        for (const QByteArray& name : c->dynamicPropertyNames())
            if (name.startsWith("orvelin"))
                taken.properties.emplace_back(name, c->property(name.constData()));
        m_controls.push_back(std::move(taken));
    }
}

bool CorrectionSnapshot::wasShown(const QWidget* control) const {
    for (const Control& c : m_controls)
        if (c.widget == control)
            return c.shown;
    return false;
}

void CorrectionSnapshot::restore() const {
    for (const Control& c : m_controls) {
        if (!c.widget)
            continue;
        for (const auto& [name, value] : c.properties)
            c.widget->setProperty(name.constData(), value);
        putText(c.widget, c.text);
        c.widget->setToolTip(c.tip);
        c.widget->setGeometry(c.geometry);
        c.widget->setEnabled(c.enabled);
        c.widget->setFocusPolicy(c.focus);
        c.widget->setVisible(c.shown);
    }
    if (m_focus)
        m_focus->setFocus();
}

} // namespace orvelin
