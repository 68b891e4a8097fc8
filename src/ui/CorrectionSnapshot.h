#pragma once
// What a cancelled correction of the settings puts back: every control of the window as
// it stood, the focus, and the state.

#include "app/AppState.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <utility>
#include <vector>

namespace orvelin {

class CorrectionSnapshot {
public:
    // Takes every direct child of `client` (the window's controls) and the focus of its
    // window, with `state`. `offeredPrograms`: whether the name field offered the programs
    // of the applications folder then.
    CorrectionSnapshot(QWidget* client, const AppState& state, bool offeredPrograms);

    const AppState& state() const { return m_state; }
    bool offeredPrograms() const { return m_offeredPrograms; }
    // Whether `control` was shown when the snapshot was taken.
    bool wasShown(const QWidget* control) const;

    // Puts every control back as it stood (text, tooltip, place, own properties such
    // as its fixed place, enabled, focus policy, shown or hidden), then the focus.
    void restore() const;

private:
    struct Control {
        QPointer<QWidget> widget;
        bool shown;
        QRect geometry;
        QString text;
        QString tip;
        bool enabled;
        Qt::FocusPolicy focus;
        std::vector<std::pair<QByteArray, QVariant>> properties;
    };
    AppState m_state;
    std::vector<Control> m_controls;
    bool m_offeredPrograms;
    QPointer<QWidget> m_focus;
};

} // namespace orvelin
