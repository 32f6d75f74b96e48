#pragma once

// Screenshots of a test's window at the smallest and the largest window
// size, written only when SOFTDESK_SCREENSHOTS_DIR names a folder
// (scripts/screenshots.sh sets it).

#include <QDir>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWidget>

namespace test {

inline QString screenshotsDir() { return qEnvironmentVariable("SOFTDESK_SCREENSHOTS_DIR"); }

// <dir>/<name>_<w>x<h>.png at each size; the window gets its size back
// after.
inline void shootWindowAt(QWidget* window, const QString& name, const QList<QSize>& sizes) {
    const QString dir = screenshotsDir();
    if (dir.isEmpty()) return;
    QVERIFY(QDir().mkpath(dir));
    const QSize original = window->size();
    for (const QSize size : sizes) {
        window->resize(size);
        QTest::qWait(60);
        const QString file = QString("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
        QVERIFY2(window->grab().save(file), qPrintable(file));
    }
    window->resize(original);
    QTest::qWait(30);
}

// At 320x568, 400x710 and 600x800.
inline void shootWindow(QWidget* window, const QString& name) {
    shootWindowAt(window, name, {QSize(320, 568), QSize(400, 710), QSize(600, 800)});
}

// At the smallest, a middle and the largest size.
inline void shootWindowAtThreeSizes(QWidget* window, const QString& name) {
    shootWindowAt(window, name, {QSize(320, 568), QSize(400, 710), QSize(600, 800)});
}

// <dir>/<name>_<w>x<h>.png of the window at its size with a pop-up (a menu,
// a window of its own) drawn where it shows, on a canvas large enough for
// both: a pop-up passing the window's edge shows on the grey beyond it.
inline void shootWindowWithPopup(QWidget* window, QWidget* popup, const QString& name) {
    const QString dir = screenshotsDir();
    if (dir.isEmpty()) return;
    QVERIFY(QDir().mkpath(dir));
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect all = frame.united(popup->geometry());
    QPixmap canvas(all.size());
    canvas.fill(Qt::darkGray);
    QPainter p(&canvas);
    p.drawPixmap(frame.topLeft() - all.topLeft(), window->grab());
    p.drawPixmap(popup->geometry().topLeft() - all.topLeft(), popup->grab());
    p.end();
    const QString file = QString("%1/%2_%3x%4.png").arg(dir, name).arg(window->width()).arg(window->height());
    QVERIFY2(canvas.save(file), qPrintable(file));
}

}  // namespace test
