#pragma once

// Driving the shipped window as a user does, for the whole-application
// tests: clicks on visible widgets, and what reached the SIP agents.

#include "support/log_capture.h"

#include <QMenu>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace softdesk::test {

inline void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The visible widget of a type whose test holds, inside `root`.
template <typename W>
W* visible(QWidget* root, const std::function<bool(W*)>& test = {}) {
    for (W* w : root->findChildren<W*>()) {
        if (w->isVisible() && (!test || test(w))) return w;
    }
    return nullptr;
}

// Opens the menu of `button` as a click does, runs `whileShown` with the
// menu on screen, closes it and gives where it showed (global). A tool
// button's menu runs an event loop of its own until it closes.
inline QRect shownMenuRect(QToolButton* button, const std::function<void(QMenu*)>& whileShown = {}) {
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu) return {};
    QRect shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, menu, [&] {
        if (!menu->isVisible()) return;
        poll.stop();
        shown = menu->geometry();
        if (whileShown) whileShown(menu);
        menu->close();
    });
    poll.start();
    // However it goes, the menu does not stay open.
    QTimer::singleShot(10000, menu, &QMenu::close);
    button->showMenu();
    return shown;
}

// Opens the menu of `button` in `window` and says what is wrong with where
// it showed: nothing when it lies inside the window, below the button, its
// right edge on the button's. `whileShown` runs with the menu on screen.
inline QString menuPlacementFault(QToolButton* button, QWidget* window,
                                  const std::function<void(QMenu*)>& whileShown = {}) {
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect menu = shownMenuRect(button, whileShown);
    if (menu.isEmpty()) return QStringLiteral("no menu showed");
    const QString where = QStringLiteral("menu %1,%2 %3x%4 in a window %5 wide")
                              .arg(menu.x())
                              .arg(menu.y())
                              .arg(menu.width())
                              .arg(menu.height())
                              .arg(inside.width());
    if (!inside.contains(menu)) return where;
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    if (menu.right() != anchor.right())
        return where + QStringLiteral(", not ending at the button's right edge");
    if (menu.top() < anchor.bottom()) return where + QStringLiteral(", not below the button");
    return {};
}

// The SIP messages the agents logged as received, by the start of their
// first line: "INVITE sip:104@" is what reached the far end.
inline QStringList received(const LogCapture& logs, const QString& start) {
    QStringList out;
    const QString head = QStringLiteral("SIPUA: UserAgent: received\n") + start;
    for (const QString& m : logs.messages()) {
        if (m.startsWith(head)) out << m;
    }
    return out;
}

}  // namespace softdesk::test
