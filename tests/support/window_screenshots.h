#pragma once

// Screenshots of a test's window at the smallest and the largest window
// size, written only when SOFTDESK_SCREENSHOTS_DIR names a folder
// (scripts/screenshots.sh sets it).

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

namespace test {

inline QString screenshotsDir() { return qEnvironmentVariable("SOFTDESK_SCREENSHOTS_DIR"); }

// <dir>/<name>_<w>x<h>.png at 320x568 and 600x800; the window gets its size
// back after.
inline void shootWindow(QWidget* window, const QString& name) {
    const QString dir = screenshotsDir();
    if (dir.isEmpty()) return;
    QVERIFY(QDir().mkpath(dir));
    const QSize original = window->size();
    for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
        window->resize(size);
        QTest::qWait(60);
        const QString file = QString("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
        QVERIFY2(window->grab().save(file), qPrintable(file));
    }
    window->resize(original);
    QTest::qWait(30);
}

}  // namespace test
